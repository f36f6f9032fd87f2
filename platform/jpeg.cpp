/*
 * Turns JPEG bytes into an RGB image in two passes over one decompressor: the header gives the
 * size, then the pixels are written straight into the image's buffer. Every failure leaves through
 * a null image, and the owning pointer frees the decompressor on each path.
 */
#include "platform/jpeg.h"

#include <turbojpeg.h>

#include <memory>

namespace platform {

namespace {

struct DecompressorDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};

} // namespace

QImage decodeJpeg(const QByteArray& data) {
  if (data.isEmpty()) {
    return {};
  }
  std::unique_ptr<void, DecompressorDeleter> decompressor(tjInitDecompress());
  if (!decompressor) {
    return {};
  }
  auto* source = reinterpret_cast<unsigned char*>(const_cast<char*>(data.constData()));
  const auto size = static_cast<unsigned long>(data.size());
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(decompressor.get(), source, size, &width, &height, &subsampling, &colorspace) !=
          0 ||
      width <= 0 || height <= 0) {
    return {};
  }
  // QImage refuses sizes it cannot allocate by giving a null image.
  QImage image(width, height, QImage::Format_RGB888);
  if (image.isNull()) {
    return {};
  }
  // Rows in a QImage are padded to four bytes, so a width of 5 takes 15 bytes but a stride of 16.
  if (tjDecompress2(decompressor.get(), source, size, image.bits(), width,
                    static_cast<int>(image.bytesPerLine()), height, TJPF_RGB, TJFLAG_STOPONWARNING) != 0) {
    return {};
  }
  return image;
}

} // namespace platform
