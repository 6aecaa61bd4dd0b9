#pragma once

#include "SharedLibrary.h"

#include <dav1d/dav1d.h>

namespace picture {

// The dav1d functions the AV1 decode calls, under dav1d's own names.
#define PICTURE_DAV1D_FUNCTIONS(F)                                                                                     \
    F(dav1d_default_settings)                                                                                          \
    F(dav1d_open)                                                                                                      \
    F(dav1d_close)                                                                                                     \
    F(dav1d_data_wrap)                                                                                                 \
    F(dav1d_data_unref)                                                                                                \
    F(dav1d_send_data)                                                                                                 \
    F(dav1d_get_picture)                                                                                               \
    F(dav1d_picture_unref)

// dav1d, loaded on the first AVIF decoded (as libheif is, HeifLibrary.h), so
// that the decoder's own frame can be kept instead of libheif's copies.
struct Dav1dLibrary
{
    PICTURE_LIBRARY_TABLE(PICTURE_DAV1D_FUNCTIONS)

    static const Dav1dLibrary *load(QString &why);
};

} // namespace picture
