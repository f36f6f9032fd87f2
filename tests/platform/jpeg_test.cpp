/*
 * Checks the JPEG decoder with streams made in memory from a small two-coloured image. A valid
 * stream must give an image of the same size and nearly the same colours. Streams that are empty,
 * of another format, cut short or damaged must give a null image. Each of these comes from a
 * function that receives the valid stream.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "platform/jpeg.h"

namespace {

// A JPEG made by the tests themselves from a known image, encoded by Qt's own writer.
QByteArray encodeTestJpeg(const QImage& image) {
  // The buffer writes straight into this array, which must therefore outlive it.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "JPEG", 95));
  return bytes;
}

// The left 20 columns are red and the right 20 blue. The tests sample x = 5 and x = 35, well away
// from the border, where JPEG compression may mix the colours.
QImage twoColourImage() {
  QImage image(40, 24, QImage::Format_RGB888);
  image.fill(QColor(200, 30, 30));
  for (int y = 0; y < 24; ++y) {
    for (int x = 20; x < 40; ++x) {
      image.setPixelColor(x, y, QColor(20, 40, 220));
    }
  }
  return image;
}

// JPEG is lossy, so each channel may be off by up to 23. The two source colours differ by 180 in
// red, so one cannot pass for the other.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
         std::abs(a.blue() - b.blue()) < 24;
}

TEST(DecodeJpeg, ValidStreamGivesTheImage) {
  const QImage source = twoColourImage();
  const QByteArray jpeg = encodeTestJpeg(source);
  ASSERT_FALSE(jpeg.isEmpty());
  const QImage decoded = platform::decodeJpeg(jpeg);
  ASSERT_FALSE(decoded.isNull());
  EXPECT_EQ(decoded.size(), source.size());
  EXPECT_TRUE(near(decoded.pixelColor(5, 5), source.pixelColor(5, 5)));
  EXPECT_TRUE(near(decoded.pixelColor(35, 20), source.pixelColor(35, 20)));
}

struct BadStreamCase {
  const char* name;
  QByteArray (*make)(const QByteArray& validJpeg);
};

void PrintTo(const BadStreamCase& c, std::ostream* os) { *os << c.name; }

class DecodeBadJpeg : public ::testing::TestWithParam<BadStreamCase> {};

TEST_P(DecodeBadJpeg, GivesANullImage) {
  const QByteArray valid = encodeTestJpeg(twoColourImage());
  ASSERT_FALSE(valid.isEmpty());
  EXPECT_TRUE(platform::decodeJpeg(GetParam().make(valid)).isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DecodeBadJpeg,
    ::testing::Values(
        BadStreamCase{"empty", [](const QByteArray&) { return QByteArray(); }},
        BadStreamCase{"text", [](const QByteArray&) { return QByteArray("this is not a picture"); }},
        BadStreamCase{"png_signature",
                      [](const QByteArray&) { return QByteArray("\x89PNG\r\n\x1a\n0000", 12); }},
        BadStreamCase{"only_start_marker", [](const QByteArray& jpeg) { return jpeg.left(2); }},
        BadStreamCase{"header_only", [](const QByteArray& jpeg) { return jpeg.left(jpeg.size() / 3); }},
        BadStreamCase{"scrambled_body",
                      [](const QByteArray& jpeg) {
                        QByteArray damaged = jpeg;
                        // Overwrites the second half but spares the last two bytes, the end
                        // marker, so the stream still looks complete. In 1000 bytes, those from
                        // 500 to 997 are lost.
                        for (qsizetype i = damaged.size() / 2; i < damaged.size() - 2; ++i) {
                          damaged[i] = static_cast<char>(0xFF);
                        }
                        return damaged;
                      }}),
    [](const ::testing::TestParamInfo<BadStreamCase>& info) { return std::string(info.param.name); });

} // namespace
