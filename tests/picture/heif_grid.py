#!/usr/bin/env python3
"""Wraps the pictures of a HEIF or AVIF file that heif-enc wrote (one per
tile, row by row, each with its alpha where it has one) into a grid picture,
as phones store their photos: heif-enc 1.15 writes no grids.

heif_grid.py IN OUT --columns C --rows R --width W --height H
             [--clap W,H,XOFF,YOFF] [--irot QUARTERS] [--imir AXIS]
             [--repeat] [--colour-on-grid]

--repeat uses IN's one picture for every tile, its data stored once: a
large grid in a small file. The grid takes the first tile's colour
properties (--colour-on-grid: only the grid has them); clap crops the grid
(offsets of the crop's centre as fractions: -61/2), then irot and imir turn
it as a whole.
"""
import argparse
import struct


def boxes(data):
    """(type, body, whole) of each box in data."""
    at = 0
    while at < len(data):
        size, kind = struct.unpack_from('>I4s', data, at)
        header = 8
        if size == 1:
            size, = struct.unpack_from('>Q', data, at + 8)
            header = 16
        elif size == 0:
            size = len(data) - at
        yield kind.decode('latin-1'), data[at + header:at + size], data[at:at + size]
        at += size


def box(kind, body):
    return struct.pack('>I4s', 8 + len(body), kind.encode('latin-1')) + body


def full_box(kind, body, version=0, flags=0):
    return box(kind, struct.pack('>I', (version << 24) | flags) + body)


def sized(data, at, size):
    return {0: 0, 4: struct.unpack_from('>I', data, at)[0] if size == 4 else 0,
            8: struct.unpack_from('>Q', data, at)[0] if size == 8 else 0}[size]


class Meta:
    def __init__(self, body):
        self.types, self.extents, self.refs, self.props, self.assoc = {}, {}, [], [], {}
        for kind, inner, whole in boxes(body[4:]):
            if kind == 'hdlr':
                self.handler = whole
            elif kind == 'iinf':
                version = inner[0]
                for k, entry, _ in boxes(inner[6 if version == 0 else 8:]):
                    if entry[0] >= 2:
                        wide = entry[0] == 3
                        item = struct.unpack_from('>I' if wide else '>H', entry, 4)[0]
                        at = 4 + (4 if wide else 2) + 2
                        self.types[item] = entry[at:at + 4].decode('latin-1')
            elif kind == 'iloc':
                self.read_locations(inner)
            elif kind == 'iref':
                wide = inner[0] == 1
                for k, entry, _ in boxes(inner[4:]):
                    fmt = '>I' if wide else '>H'
                    step = 4 if wide else 2
                    source = struct.unpack_from(fmt, entry, 0)[0]
                    count, = struct.unpack_from('>H', entry, step)
                    to = [struct.unpack_from(fmt, entry, step + 2 + i * step)[0] for i in range(count)]
                    self.refs.append((k, source, to))
            elif kind == 'iprp':
                for k, part, _ in boxes(inner):
                    if k == 'ipco':
                        self.props = [whole for _, _, whole in boxes(part)]
                    elif k == 'ipma':
                        self.read_associations(part)

    def read_locations(self, body):
        version = body[0]
        offset_size, length_size = body[4] >> 4, body[4] & 15
        base_size, index_size = body[5] >> 4, (body[5] & 15) if version else 0
        count, at = (struct.unpack_from('>H', body, 6)[0], 8) if version < 2 else (struct.unpack_from('>I', body, 6)[0], 10)
        for _ in range(count):
            if version < 2:
                item, = struct.unpack_from('>H', body, at)
                at += 2
            else:
                item, = struct.unpack_from('>I', body, at)
                at += 4
            if version:
                method = struct.unpack_from('>H', body, at)[0] & 15
                assert method == 0, 'heif-enc stores data in mdat'
                at += 2
            at += 2
            base = sized(body, at, base_size)
            at += base_size
            extents, = struct.unpack_from('>H', body, at)
            at += 2
            self.extents[item] = []
            for _ in range(extents):
                at += index_size
                offset = sized(body, at, offset_size)
                at += offset_size
                length = sized(body, at, length_size)
                at += length_size
                self.extents[item].append((base + offset, length))

    def read_associations(self, body):
        version, flags = body[0], struct.unpack('>I', body[:4])[0] & 0xffffff
        count, = struct.unpack_from('>I', body, 4)
        at = 8
        for _ in range(count):
            item = struct.unpack_from('>H' if version < 1 else '>I', body, at)[0]
            at += 2 if version < 1 else 4
            n = body[at]
            at += 1
            values = []
            for _ in range(n):
                if flags & 1:
                    value, = struct.unpack_from('>H', body, at)
                    at += 2
                    values.append((value & 0x7fff, bool(value & 0x8000)))
                else:
                    values.append((body[at] & 0x7f, bool(body[at] & 0x80)))
                    at += 1
            self.assoc[item] = values

    def prop_type(self, index):
        return self.props[index - 1][4:8].decode('latin-1')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('input')
    parser.add_argument('output')
    for name in ('columns', 'rows', 'width', 'height'):
        parser.add_argument('--' + name, type=int, required=True)
    parser.add_argument('--clap')
    parser.add_argument('--irot', type=int)
    parser.add_argument('--imir', type=int)
    parser.add_argument('--repeat', action='store_true')
    parser.add_argument('--colour-on-grid', action='store_true')
    args = parser.parse_args()

    data = open(args.input, 'rb').read()
    top = {kind: (body, whole) for kind, body, whole in boxes(data)}
    mdat_body = data.index(top['mdat'][1]) + len(top['mdat'][1]) - len(top['mdat'][0])
    meta = Meta(top['meta'][0])
    alpha_of = {to[0]: source for kind, source, to in meta.refs if kind == 'auxl'}
    colour = sorted(item for item in meta.types if item not in alpha_of.values() and meta.types[item] != 'Exif')
    cells = args.columns * args.rows
    if args.repeat:
        colour = colour[:1] * cells
    assert len(colour) == cells, f'{len(colour)} pictures for {cells} tiles'

    # Items of the new file: tiles first (copies where repeated), then the grids.
    items = []  # (id, type, hidden, extents or None for idat, associations)
    refs = []
    props = list(meta.props)

    def add_prop(whole):
        props.append(whole)
        return len(props)

    next_id = 1
    tiles, alpha_tiles = [], []
    for source in colour:
        tile = next_id
        assoc = meta.assoc.get(source, [])
        if args.colour_on_grid:
            assoc = [(index, essential) for index, essential in assoc if meta.prop_type(index) != 'colr']
        items.append((tile, meta.types[source], True, meta.extents[source], assoc))
        tiles.append(tile)
        next_id += 1
        if source in alpha_of:
            alpha = alpha_of[source]
            items.append((next_id, meta.types[alpha], True, meta.extents[alpha], meta.assoc.get(alpha, [])))
            alpha_tiles.append(next_id)
            refs.append(('auxl', next_id, [tile]))
            next_id += 1

    def descriptor():
        return struct.pack('>BBBBHH', 0, 0, args.rows - 1, args.columns - 1, args.width, args.height)

    extent = full_box('ispe', struct.pack('>II', args.width, args.height))
    grid = next_id
    grid_assoc = [(add_prop(extent), False)]
    first = meta.assoc.get(colour[0], [])
    grid_assoc += [(index, False) for index, _ in first if meta.prop_type(index) in ('colr', 'pixi')]
    if args.clap:
        values = args.clap.split(',')
        width, height = (int(side) for side in values[:2])
        offsets = [tuple(int(n) for n in (offset + '/1').split('/')[:2]) for offset in values[2:]]
        clap = struct.pack('>IIIIiIiI', width, 1, height, 1, *offsets[0], *offsets[1])
        grid_assoc.append((add_prop(box('clap', clap)), True))
    if args.irot is not None:
        grid_assoc.append((add_prop(box('irot', bytes([args.irot & 3]))), True))
    if args.imir is not None:
        grid_assoc.append((add_prop(box('imir', bytes([args.imir & 1]))), True))
    idat = descriptor()
    items.append((grid, 'grid', False, [(0, len(idat))], grid_assoc))
    refs.append(('dimg', grid, tiles))
    next_id += 1
    if alpha_tiles:
        assert len(alpha_tiles) == cells, 'every tile needs its alpha'
        alpha_source = alpha_of[colour[0]]
        kinds = [index for index, _ in meta.assoc[alpha_source] if meta.prop_type(index) == 'auxC']
        alpha_grid = next_id
        assoc = [(add_prop(extent), False), (kinds[0], False)]
        items.append((alpha_grid, 'grid', False, [(len(idat), len(descriptor()))], assoc))
        idat += descriptor()
        refs.append(('dimg', alpha_grid, alpha_tiles))
        refs.append(('auxl', alpha_grid, [grid]))

    def build(mdat_start):
        # Data keeps its place within mdat; only mdat moves.
        shift = mdat_start - mdat_body
        info = struct.pack('>H', len(items))
        locations = struct.pack('>BBH', 0x44, 0x00, len(items))
        associations = struct.pack('>I', len(items))
        for item, kind, hidden, extents, assoc in items:
            info += full_box('infe', struct.pack('>HH4s', item, 0, kind.encode()) + b'\0', 2, 1 if hidden else 0)
            in_idat = kind == 'grid'
            locations += struct.pack('>HHHH', item, 1 if in_idat else 0, 0, len(extents))
            for offset, length in extents:
                locations += struct.pack('>II', offset if in_idat else offset + shift, length)
            associations += struct.pack('>HB', item, len(assoc))
            for index, essential in assoc:
                associations += struct.pack('>H', index | (0x8000 if essential else 0))
        references = b''.join(box(kind, struct.pack('>HH', source, len(to)) + b''.join(struct.pack('>H', t) for t in to))
                              for kind, source, to in refs)
        body = (meta.handler + full_box('pitm', struct.pack('>H', grid)) + full_box('iinf', info)
                + full_box('iloc', locations, 1) + full_box('iref', references)
                + box('iprp', box('ipco', b''.join(props)) + full_box('ipma', associations, 0, 1))
                + box('idat', idat))
        return top['ftyp'][1] + full_box('meta', body)

    head = build(0)
    head = build(len(head) + 8)
    open(args.output, 'wb').write(head + top['mdat'][1])


if __name__ == '__main__':
    main()
