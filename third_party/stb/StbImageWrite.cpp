// stb_image_write: the PNG encoder behind the kit's screenshots.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
