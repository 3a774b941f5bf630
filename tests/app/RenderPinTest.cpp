// ostrel-cli render over a fixed demo market paints the same pixels from one build to the
// next: a few views, each pinned by a hash of its pixels. A change of layout, colour or
// data path that moves a single pixel shows here; when a change is meant, the failure
// prints the new hash to pin.
#include <QImage>
#include <cstdint>
#include <string>

#include "support/DemoServerTest.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"

namespace ostrel {
namespace {

std::uint64_t pixelHash(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  std::uint64_t hash = 14695981039346656037ull;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      hash ^= line[x] & 0xFFFFFFu;
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

class RenderPinTest : public DemoServerTest {};

TEST_F(RenderPinTest, ViewsPaintThePinnedPixels) {
  const testing::CommandRun sync =
      testing::runCommand(std::string(OSTREL_CLI_PATH) + " sync --data-dir " + clientDir_ +
                          " --host 127.0.0.1 --port " + std::to_string(server_->port()) + " --now " +
                          std::to_string(now_) + " --stocks SH" + codeText(stock_) + " 2>&1");
  ASSERT_EQ(sync.exitCode, 0) << sync.output;
  struct Case {
    const char* arguments;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"--view kline --size 1200x700", 599755209601242728ull},
      {"--view kline --size 1000x640 --side 1 --cursor 20", 8379768677720914827ull},
      {"--view kline --size 1000x640 --side 2", 14119640564315980443ull},
      {"--view kline --size 1000x640 --side 11 --panes 3 --adjust 3", 16706251733438776556ull},
      {"--view kline --size 1000x640 --side 12 --period 7", 2188220290341878966ull},
      {"--view kline --size 900x600 --side 13 --period 1", 17031075737407675561ull},
      {"--view intraday --size 1200x700", 1173683861489554701ull},
      {"--view intraday --size 1200x700 --sub 1 --side 16", 16581392782579883756ull},
      {"--view intraday --size 1200x700 --views 4", 12563806117517826835ull},
      {"--view intraday --size 1200x700 --mode 2", 6050702927233108751ull},
      {"--view kline --size 1000x640 --side 9", 12299526345770740397ull},
      {"--view kline --size 1000x640 --side 14 --panes 2", 8404752698196801995ull},
      {"--view intraday --size 1000x640 --side 11 --mode 3", 12091852494377661907ull},
  };
  const std::string png = (root_ / "pin.png").string();
  for (const Case& c : cases) {
    const std::string command = std::string(OSTREL_CLI_PATH) + " render --data-dir " + clientDir_ + " --stock " +
                                codeText(stock_) + " --now " + std::to_string(now_) + " " + c.arguments + " --out " + png + " 2>&1";
    const testing::CommandRun render = testing::runCommand(command);
    ASSERT_EQ(render.exitCode, 0) << c.arguments << "\n" << render.output;
    const QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull()) << c.arguments;
    EXPECT_EQ(pixelHash(image), c.hash) << c.arguments;
  }
}

}  // namespace
}  // namespace ostrel
