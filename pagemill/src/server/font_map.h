#pragma once

#include "pagemill/src/magick/fontmap.h"

namespace pagemill::server {

using magick::FontMap;

}  // namespace pagemill::server
