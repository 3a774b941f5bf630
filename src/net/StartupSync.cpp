/*
 * Drives start-up on a SyncOperations store and reports each stage to a SyncProgress. The quote
 * port is found first by plain TCP connects. The store is fetched only after that, and each data
 * kind is loaded from disk with a download as fall-back, cancellation checked between steps.
 * runLocalLoad repeats the steps from disk alone without cancellation checks, and
 * runBackgroundPass downloads finance, blocks, ex-rights and formulas again.
 */
#include "net/StartupSync.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

bool acceptsConnection(const std::string& host, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return false;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A blocking connect with no time-out; the socket is closed at once because only acceptance
  // matters.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

int probeQuotePort(const std::string& host, const std::vector<std::uint16_t>& ports) {
  for (std::uint16_t port : ports) {
    if (acceptsConnection(host, port)) return port;
  }
  return -1;
}

bool runStartupSync(const std::function<SyncOperations&()>& storeOf, SyncProgress& progress,
                    const std::vector<std::uint16_t>& ports) {
  progress.step(10, "正在连接行情服务器...", "连接服务器...");
  const std::string host = quoteServerHost();
  int port = probeQuotePort(host, ports);
  // With no accepting port, -1 leaves the session's port as it was and the sequence goes on with
  // it.
  if (port > 0) setQuoteServerPort(static_cast<std::uint16_t>(port));
  tracef("%s:%d\n", host.c_str(), static_cast<int>(quoteServerPort()));
  if (progress.cancelled()) return false;

  progress.step(40, "加载股票代码列表...", "加载股票列表...");
  // Fetched only now, after the port is set, as the header requires.
  SyncOperations& store = storeOf();
  // Only a code-list failure ends the sequence; failures of the later steps are ignored.
  if (!store.loadAndUpdateCodeList()) return false;
  if (progress.cancelled()) return false;

  progress.step(50, "加载指标公式数据......", "下载最新指标...");
  // A failed load falls back to a download whose result is ignored.
  if (!store.loadFormulas()) store.updateFormulas();
  if (progress.cancelled()) return false;

  progress.step(60, "加载财务数据....", "更新财务数据...");
  if (!store.loadFinance()) store.updateFinance();
  if (progress.cancelled()) return false;

  progress.step(70, "下载股票代码....", "更新股票代码...");
  store.selectDefaultStock();
  if (progress.cancelled()) return false;

  progress.step(80, "加载报价表....", "更新行情数据...");
  // A quote table missing from disk triggers a block download and marks the block index stale,
  // ahead of the block step.
  if (!store.loadQuoteTable()) {
    store.updateBlocks();
    store.markBlockIndexStale();
  }
  if (progress.cancelled()) return false;

  progress.step(90, "加载板块数据......", "更新板块信息...");
  if (!store.loadBlocks()) store.updateBlocks();
  // The index is rebuilt whether the blocks came from disk or from the download.
  store.rebuildBlockIndex();
  if (progress.cancelled()) return false;

  progress.step(100, "加载除权数据......", "加载除权数据...");
  if (!store.loadExRights()) store.updateExRights();
  // No cancellation check follows this last step, so the sequence still returns true here.
  return true;
}

void runBackgroundPass(SyncOperations& store, SyncProgress& progress) {
  progress.note("更新财务数据...");
  store.updateFinance();
  if (progress.cancelled()) return;
  progress.note("更新板块信息...");
  store.updateBlocks();
  store.markBlockIndexStale();
  if (progress.cancelled()) return;
  progress.note("更新除权数据...");
  store.updateExRights();
  if (progress.cancelled()) return;
  progress.note("更新指标...");
  store.updateFormulas();  // a successful download reloads the formula set itself
}

bool runLocalLoad(SyncOperations& store, SyncProgress& progress) {
  progress.step(40, "加载股票代码列表...", "加载股票列表...");
  // Only an empty stored code list stops the local load; every later load's result is ignored.
  if (!store.loadCodeList()) return false;
  progress.step(50, "加载指标公式数据......", "加载指标公式...");
  store.loadFormulas();
  progress.step(60, "加载财务数据....", "加载财务数据...");
  store.loadFinance();
  progress.step(70, "加载股票代码....", "加载股票代码...");
  store.selectDefaultStock();
  progress.step(80, "加载报价表....", "加载报价表...");
  store.loadQuoteTable();
  progress.step(90, "加载板块数据......", "加载板块信息...");
  store.loadBlocks();
  store.rebuildBlockIndex();
  progress.step(100, "加载除权数据......", "加载除权数据...");
  store.loadExRights();
  return true;
}

}  // namespace ostrel
