// Writes a small sample album: a few JPEGs of different sizes and orientations with camera-like
// EXIF (make, model, dates, exposure), so that the program has something to open on a new machine.
// Usage: make_sample_album <folder>. Files that already exist are left as they are.

#include <turbojpeg.h>
#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Exposure time and f-number are held as numerator and denominator because EXIF stores them as
// rationals: 80 over 10 is f/8. The hue is a fraction of a full turn, from which Paint derives the
// sky, ground and disc colours.
struct Photo {
  const char* name;
  int width, height;
  const char* make;
  const char* model;
  const char* taken;
  int expNum, expDen;  // exposure time
  int fNum, fDen;      // f-number
  int iso;
  int focal;
  double hue;
};

const Photo kPhotos[] = {
    {"harbour_dawn.jpg", 1600, 1200, "Canon", "Canon EOS 5D Mark II", "2026:03:14 06:42:10", 1, 125, 80, 10, 100, 35, 0.58},
    {"old_tower.jpg", 1200, 1600, "NIKON CORPORATION", "NIKON D750", "2026:04:02 15:10:55", 1, 500, 56, 10, 200, 50, 0.08},
    {"meadow_panorama.jpg", 2400, 1000, "SONY", "ILCE-7M3", "2026:05:21 12:01:33", 1, 1000, 110, 10, 100, 24, 0.30},
    {"city_night.jpg", 1024, 768, "FUJIFILM", "X-T3", "2026:06:30 22:48:02", 2, 1, 28, 10, 1600, 23, 0.70},
    {"portrait_window.jpg", 800, 1200, "Canon", "Canon EOS R6", "2026:07:09 17:25:40", 1, 60, 18, 10, 400, 85, 0.02},
    {"forest_path.jpg", 3000, 2000, "OLYMPUS CORPORATION", "E-M1MarkII", "2026:09:18 09:05:12", 1, 250, 40, 10, 200, 12, 0.38},
    {"small_snapshot.jpg", 640, 480, "Apple", "iPhone 12", "2026:10:01 13:33:00", 1, 320, 16, 10, 32, 4, 0.12},
};

// Splits the hue circle into six sectors and blends within one: h = 0.58 gives h * 6 = 3.48, so
// sector 3 with f = 0.48. Any h is wrapped into one turn, but s and v must lie in 0 to 1, as the
// byte casts do not clamp.
void HsvToRgb(double h, double s, double v, unsigned char* rgb) {
  h = std::fmod(h, 1.0);
  if (h < 0) h += 1;
  double r, g, b;
  int i = int(h * 6);
  double f = h * 6 - i, p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
  // A tiny negative h can round to exactly 1 when 1 is added, which makes i 6; the remainder
  // brings it back to sector 0.
  switch (i % 6) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  rgb[0] = (unsigned char)(r * 255);
  rgb[1] = (unsigned char)(g * 255);
  rgb[2] = (unsigned char)(b * 255);
}

// Returns tightly packed RGB rows, top row first. For 1600 x 1200 the disc is centred at (992,
// 420) with radius 216.
std::vector<unsigned char> Paint(const Photo& p) {
  std::vector<unsigned char> px(size_t(p.width) * p.height * 3);
  const double cx = p.width * 0.62, cy = p.height * 0.35, rad = std::min(p.width, p.height) * 0.18;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      unsigned char* o = &px[(size_t(y) * p.width + x) * 3];
      double fy = double(y) / p.height, fx = double(x) / p.width;
      // The horizon waves between 0.50 and 0.60 of the height.
      double horizon = 0.55 + 0.05 * std::sin(fx * 9.0);
      if (fy < horizon) {
        HsvToRgb(p.hue + 0.05 * fy, 0.45 + 0.3 * fy, 0.95 - 0.35 * fy, o);
      } else {
        HsvToRgb(p.hue + 0.25, 0.6, 0.55 - 0.25 * (fy - horizon) + 0.05 * std::sin(fx * 60 + fy * 30), o);
      }
      double d = std::hypot(x - cx, y - cy);
      // Drawn after the background so that it covers it; half a turn of hue gives the
      // complementary colour, and brightness falls from 1.0 at the centre towards 0.8 at the rim.
      if (d < rad) HsvToRgb(p.hue + 0.5, 0.3, 1.0 - 0.2 * d / rad, o);
    }
  }
  return px;
}

bool Write(const Photo& p, const std::string& path) {
  std::vector<unsigned char> px = Paint(p);
  tjhandle h = tjInitCompress();
  // A null buffer of size 0 makes TurboJPEG allocate the output itself, so it has to be released
  // with tjFree.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // The pitch of 0 stands for rows of width * 3 bytes without padding, which is how Paint lays
  // them out.
  int rc = tjCompress2(h, px.data(), p.width, 0, p.height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 88, 0);
  tjDestroy(h);
  if (rc != 0) return false;
  try {
    auto image = Exiv2::ImageFactory::open(jpeg, size);
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = p.make;
    exif["Exif.Image.Model"] = p.model;
    exif["Exif.Image.DateTime"] = p.taken;
    exif["Exif.Image.Software"] = "Ver.1.00";
    // The cast selects the EXIF type: uint16_t is stored as Short and uint32_t as Long, while a
    // plain int would become a signed long. Portrait pictures are painted upright, so 1 (no turn)
    // suits them too.
    exif["Exif.Image.Orientation"] = uint16_t(1);
    exif["Exif.Photo.DateTimeOriginal"] = p.taken;
    exif["Exif.Photo.DateTimeDigitized"] = p.taken;
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(p.expNum, p.expDen);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(p.fNum, p.fDen);
    exif["Exif.Photo.ExposureProgram"] = uint16_t(2);
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(p.iso);
    exif["Exif.Photo.MeteringMode"] = uint16_t(5);
    // This value can be negative, hence the signed Rational.
    exif["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-1, 3);
    exif["Exif.Photo.Flash"] = uint16_t(16);
    exif["Exif.Photo.FocalLength"] = Exiv2::URational(p.focal, 1);
    exif["Exif.Photo.MaxApertureValue"] = Exiv2::URational(30, 10);
    exif["Exif.Photo.PixelXDimension"] = uint32_t(p.width);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(p.height);
    image->setExifData(exif);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    // Sized from the image after writeMetadata, since the added EXIF makes it longer than the
    // encoder's size.
    std::vector<Exiv2::byte> out(io.size());
    io.read(out.data(), out.size());
    io.close();
    tjFree(jpeg);
    // Written under a temporary name and renamed once complete: a partial file under the final
    // name would count as existing in main and be skipped on later runs.
    std::string tmp = path + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first in the expression so that it runs even after a short write; buffered data
    // may fail only at this point.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) return false;
    std::filesystem::rename(tmp, path);
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sample_album: %s\n", e.what());
    tjFree(jpeg);
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_album <folder>\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  int failures = 0;
  for (const Photo& p : kPhotos) {
    std::string path = std::string(argv[1]) + "/" + p.name;
    if (std::filesystem::exists(path)) continue;
    if (!Write(p, path)) {
      std::fprintf(stderr, "make_sample_album: could not write %s\n", path.c_str());
      ++failures;
    }
  }
  // One failed picture does not stop the others; it only turns the exit code to 1, while 2 is kept
  // for wrong usage.
  return failures ? 1 : 0;
}
