#pragma once

#include "SharedLibrary.h"

#include <libheif/heif.h>

namespace picture {

// The libheif functions the HEIF reader calls, under libheif's own names.
#define PICTURE_HEIF_FUNCTIONS(F)                                                                                      \
    F(heif_context_alloc)                                                                                              \
    F(heif_context_free)                                                                                               \
    F(heif_context_set_maximum_image_size_limit)                                                                       \
    F(heif_context_read_from_reader)                                                                                   \
    F(heif_context_get_primary_image_handle)                                                                           \
    F(heif_image_handle_release)                                                                                       \
    F(heif_image_handle_get_ispe_width)                                                                                \
    F(heif_image_handle_get_ispe_height)                                                                               \
    F(heif_image_handle_get_luma_bits_per_pixel)                                                                       \
    F(heif_image_handle_has_alpha_channel)                                                                             \
    F(heif_image_handle_get_color_profile_type)                                                                        \
    F(heif_image_handle_get_raw_color_profile_size)                                                                    \
    F(heif_image_handle_get_raw_color_profile)                                                                         \
    F(heif_image_handle_get_nclx_color_profile)                                                                        \
    F(heif_nclx_color_profile_free)                                                                                    \
    F(heif_decoding_options_alloc)                                                                                     \
    F(heif_decoding_options_free)                                                                                      \
    F(heif_decode_image)                                                                                               \
    F(heif_image_release)                                                                                              \
    F(heif_image_get_plane_readonly)                                                                                   \
    F(heif_image_get_width)                                                                                            \
    F(heif_image_get_height)                                                                                           \
    F(heif_image_get_bits_per_pixel_range)                                                                             \
    F(heif_image_get_colorspace)                                                                                       \
    F(heif_image_has_channel)

// libheif, loaded the first time a HEIF or AVIF file is read instead of being
// linked. Loading it sets up its decoders (libde265 builds its tables then),
// which linked would be paid by the first image input of any format, for
// formats most people never open. This library is not linked against
// libheif, so a call that bypasses this table does not build.
struct HeifLibrary
{
    PICTURE_LIBRARY_TABLE(PICTURE_HEIF_FUNCTIONS)

    // The library, loaded on the first call; null where it cannot be loaded,
    // with the loader's reason in `why`.
    static const HeifLibrary *load(QString &why);
};

} // namespace picture
