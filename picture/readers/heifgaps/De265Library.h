/*
 * Declares the libde265 entry points that the HEVC decode in HeifFrame.cpp calls, gathered in a
 * table that De265Library::load fills from the shared library at run time and returns, or returns
 * null with `why` set. HeifFrame.cpp calls them in this order: it makes a new decoder, pushes each
 * parameter set and NAL unit, flushes, and decodes until a picture comes. It then reads the
 * picture's chroma format, depths, planes and colour, and frees the decoder when the frame goes.
 */
#pragma once

#include "SharedLibrary.h"

#include <libde265/de265.h>

namespace picture {

// The libde265 functions the HEVC decode calls, under libde265's own names.
#define PICTURE_DE265_FUNCTIONS(F)                                                                                     \
    F(de265_new_decoder)                                                                                               \
    F(de265_free_decoder)                                                                                              \
    F(de265_push_NAL)                                                                                                  \
    F(de265_flush_data)                                                                                                \
    F(de265_decode)                                                                                                    \
    F(de265_get_next_picture)                                                                                          \
    F(de265_release_next_picture)                                                                                      \
    F(de265_get_image_width)                                                                                           \
    F(de265_get_image_height)                                                                                          \
    F(de265_get_chroma_format)                                                                                         \
    F(de265_get_bits_per_pixel)                                                                                        \
    F(de265_get_image_plane)                                                                                           \
    F(de265_get_image_full_range_flag)                                                                                 \
    F(de265_get_image_colour_primaries)                                                                                \
    F(de265_get_image_matrix_coefficients)

// libde265, loaded on the first HEIC decoded (as libheif is, HeifLibrary.h),
// so that the decoder's own frame can be kept instead of libheif's copies.
struct De265Library
{
    // Each name listed in PICTURE_DE265_FUNCTIONS becomes callable as lib->name(...) through this
    // table, so a function the decode begins to call must be added to that list.
    PICTURE_LIBRARY_TABLE(PICTURE_DE265_FUNCTIONS)

    static const De265Library *load(QString &why);
};

} // namespace picture
