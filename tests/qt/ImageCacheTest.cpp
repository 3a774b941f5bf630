/*
 * Tests ImageCache, which reads images from one directory when first asked for them and keeps
 * them. A second request returns the same shared pointer. Whether a file is read depends on its
 * extension, not its content, and missing or broken files give null. The process-wide instance
 * reads whatever folder useSkinFolder named.
 */
#include "qt/ImageCache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>

#include "qt/ImageFile.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(ImageCache, SkinImagesHaveTheirFrameLayout) {
  ImageCache cache(OSTREL_SKIN_SOURCE_DIR);
  std::shared_ptr<const Image> icons = cache.image("biaoji.png");
  ASSERT_TRUE(icons);
  // The icon strip is 16 pixels high and made of 16-pixel-wide frames, at least 12 of them.
  EXPECT_EQ(icons->height(), 16);
  EXPECT_EQ(icons->width() % 16, 0);
  EXPECT_GE(icons->width() / 16, 12);
  // Icon 1 has opaque and transparent pixels.
  EXPECT_EQ(icons->pixel(0, 0) >> 24, 0u);
  // The top byte of a pixel is its alpha: the first icon's corner is fully transparent and its
  // centre fully opaque.
  EXPECT_EQ(icons->pixel(8, 8) >> 24, 0xFFu);
  for (const char* name : {"tech_close.png", "tech_add.png", "tech_tip.png"}) {
    std::shared_ptr<const Image> button = cache.image(name);
    ASSERT_TRUE(button) << name;
    // Each button image splits into four equal frames side by side.
    EXPECT_EQ(button->width() % 4, 0) << name;
    EXPECT_EQ(button->height(), 16) << name;
  }
  EXPECT_EQ(cache.image("biaoji.png"), icons);  // kept, not reloaded
}

TEST(ImageCache, MissingBrokenAndForeignFilesGiveNothing) {
  fs::path dir = fs::temp_directory_path() / ("ostrel-images-" + std::to_string(getpid()));
  fs::create_directories(dir);
  QImage tiny(2, 2, QImage::Format_ARGB32);
  tiny.fill(Qt::red);
  // Only the last extension counts, in any letter case: shot.GIF.png and pic.BMP are read, while
  // pic.gif is refused although it holds PNG data.
  ASSERT_TRUE(tiny.save(QString::fromStdString((dir / "shot.GIF.png").string()), "PNG"));
  ASSERT_TRUE(tiny.save(QString::fromStdString((dir / "pic.BMP").string()), "BMP"));
  ASSERT_TRUE(tiny.save(QString::fromStdString((dir / "pic.gif").string()), "PNG"));
  { FILE* f = fopen((dir / "broken.png").c_str(), "wb"); fputs("\x89PNG\r\n\x1a\n", f); fclose(f); }

  ImageCache cache(dir.string());  // no biaoji.png here: creation still succeeds
  EXPECT_FALSE(cache.image("biaoji.png"));
  EXPECT_TRUE(cache.image("shot.GIF.png"));
  EXPECT_TRUE(cache.image("pic.BMP"));
  EXPECT_FALSE(cache.image("pic.gif"));  // not one of the skin formats, whatever it holds
  EXPECT_FALSE(cache.image("broken.png"));
  EXPECT_FALSE(cache.image("absent.jpg"));
  fs::remove_all(dir);
}

TEST(ImageCache, ProcessObjectReadsTheSkinFolderItWasHanded) {
  ImageCache::useSkinFolder(OSTREL_SKIN_SOURCE_DIR);
  ImageCache* cache = ImageCache::instance();
  ASSERT_NE(cache, nullptr);
  // directory() returns the folder with a trailing slash added.
  EXPECT_EQ(cache->directory(), std::string(OSTREL_SKIN_SOURCE_DIR) + "/");
  EXPECT_TRUE(cache->image(kIconStripImage)) << cache->directory();
  ImageCache::destroy();
  // Resets the folder so later tests start without it.
  ImageCache::useSkinFolder({});
}

}  // namespace
}  // namespace ostrel
