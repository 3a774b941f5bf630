#pragma once
// The start-up synchronisation: after a login, find the quote server's port and bring
// the local market database up to date step by step, then a background pass of
// downloads. The work of each step belongs to the data store; this file owns the order,
// the texts, the progress and the fall-backs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel {

// What the sequence asks of the data store. Each operation reports success.
class SyncOperations {
 public:
  virtual ~SyncOperations() = default;
  virtual bool loadAndUpdateCodeList() = 0;
  // The stored list alone; false when it holds no stock.
  virtual bool loadCodeList() = 0;
  // Load / download the formula set and hand it to the formula engine.
  virtual bool loadFormulas() = 0;
  virtual bool updateFormulas() = 0;
  virtual bool loadFinance() = 0;
  virtual bool updateFinance() = 0;
  virtual bool selectDefaultStock() = 0;  // the Shanghai composite, 1A0001
  virtual bool loadQuoteTable() = 0;
  virtual bool loadBlocks() = 0;
  virtual bool updateBlocks() = 0;
  virtual void markBlockIndexStale() = 0;
  virtual void rebuildBlockIndex() = 0;
  virtual bool loadExRights() = 0;
  virtual bool updateExRights() = 0;
};

// Where the sequence reports (the login dialog, or the terminal).
class SyncProgress {
 public:
  virtual ~SyncProgress() = default;
  virtual void step(int percent, const std::string& longText, const std::string& shortText) = 0;
  // Tested after the port probe and after each step up to 90 %.
  virtual bool cancelled() { return false; }
  // A line of the background pass.
  virtual void note(const std::string&) {}
};

inline const std::vector<std::uint16_t> kQuotePorts = {443, 22, 50002};

// Tries a plain connect to each port in order; the first that accepts is returned, or
// nothing when none does.
int probeQuotePort(const std::string& host, const std::vector<std::uint16_t>& ports = kQuotePorts);

// The port probe (its answer becomes the session's quote port) and the steps from 40 % to
// 100 %. The store is asked for only after the probe, because the quote-server client
// takes the port when it is first made. False when cancelled or when the code list could
// not be had. Texts are UTF-8.
bool runStartupSync(const std::function<SyncOperations&()>& store, SyncProgress& progress,
                    const std::vector<std::uint16_t>& ports = kQuotePorts);

// A session without a server (脱机浏览): the steps from 40 % to 100 % from the stored files
// alone, nothing asked of a server. False when the stored code list holds no stock.
bool runLocalLoad(SyncOperations& store, SyncProgress& progress);

// The downloads that follow a successful sequence: finance, blocks, ex-rights, formulas.
void runBackgroundPass(SyncOperations& store, SyncProgress& progress);

}  // namespace ostrel
