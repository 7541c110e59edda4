// PNG decoding for the art tests (cairo's reader), with the alpha of each pixel at hand.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <vector>

// A failed decode leaves `ok` false, the size 0 and `px` empty. alpha() does not check its
// arguments, so callers must keep x and y inside the picture.
struct Decoded {
  bool ok = false;
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // premultiplied ARGB
  int alpha(int x, int y) const { return int(px[size_t(y) * size_t(w) + size_t(x)] >> 24); }
  int countAlphaAtLeast(int a) const {
    int n = 0;
    for (uint32_t p : px) n += int(p >> 24) >= a;
    return n;
  }
};

inline Decoded decodePng(const std::vector<uint8_t>& bytes) {
  struct Reader { const std::vector<uint8_t>* v; size_t at; } r{&bytes, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
      [](void* c, unsigned char* out, unsigned int len) {
        auto* rd = static_cast<Reader*>(c);
        // Cairo needs exactly `len` bytes, so a request past the end must fail; this is how
        // truncated data ends with `ok` false.
        if (rd->at + len > rd->v->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(out, rd->v->data() + rd->at, len);
        rd->at += len;
        return CAIRO_STATUS_SUCCESS;
      },
      &r);
  Decoded d;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    // The reader picks the surface format from the PNG, so the picture is painted onto an ARGB32
    // surface to give the same pixel layout for every input.
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                      cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(img);
    cairo_set_source_surface(cr, s, 0, 0);
    // SOURCE copies the pixels, alpha included, instead of blending them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixel data is read directly.
    cairo_surface_flush(img);
    d.ok = true;
    d.w = cairo_image_surface_get_width(img);
    d.h = cairo_image_surface_get_height(img);
    d.px.resize(size_t(d.w) * size_t(d.h));
    int stride = cairo_image_surface_get_stride(img);
    // Copies row by row because a stride may be longer than width * 4 bytes, while `px` has no
    // gaps.
    for (int y = 0; y < d.h; ++y)
      std::memcpy(&d.px[size_t(y) * size_t(d.w)], cairo_image_surface_get_data(img) + size_t(y) * size_t(stride),
                  size_t(d.w) * 4);
    cairo_surface_destroy(img);
  }
  cairo_surface_destroy(s);
  return d;
}

// A file that cannot be opened gives no bytes, and so a result with `ok` false.
inline Decoded decodeFile(const char* path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path, "rb")) {
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return decodePng(bytes);
}
