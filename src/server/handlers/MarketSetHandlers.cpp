#include "server/handlers/MarketSetHandlers.h"

#include "market/BlockFile.h"
#include "market/DataFile.h"
#include "market/ExRightsFile.h"
#include "market/FinanceFile.h"
#include "market/Records.h"

namespace ostrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kRangeSize = 8;  // begin and end before every stored set

// A short read gives 0.
std::uint32_t u32At(const Bytes& bytes, std::size_t offset) { return readLE<std::uint32_t>(bytes, offset).value_or(0); }

// The stored range decides whether anything is new for the requester.
PreparedReply prepared(const Bytes& stored, const Bytes& body) {
  const std::uint32_t begin = u32At(stored, 0);
  const std::uint32_t end = u32At(stored, 4);
  if (body.empty()) return PreparedReply{QuoteReply::nothingNew(begin, end), 0};
  return PreparedReply{QuoteReply::zlib(begin, end, body), end};
}

// A damaged file, or a missing one, closes the connection without an answer.
std::optional<QuoteReply> serveWholeFile(FileReplyCache& cache, const std::string& path, const RequestHeader& request,
                                         const FileReplyCache::Prepare& prepare) {
  const auto outcome = cache.get(path, prepare);
  if (!outcome || !*outcome) return std::nullopt;
  return (*outcome)->answer(request);
}

// The events of pwr.dat in the download's layout, after the range the reply puts back.
std::optional<Bytes> exRightsBody(const Bytes& file) {
  const auto events = decodeExRightsFile(file);
  if (!events) return std::nullopt;
  Bytes body = encodeExRightsPayload(*events);
  body.erase(body.begin(), body.begin() + kRangeSize);
  return body;
}

}  // namespace

std::optional<QuoteReply> serveExRights(FileReplyCache& cache, const std::string& pwrPath,
                                        const RequestHeader& request) {
  return serveWholeFile(cache, pwrPath, request, [](const Bytes& file) -> std::optional<PreparedReply> {
    const auto body = exRightsBody(file);
    if (!body) return std::nullopt;
    return prepared(file, *body);
  });
}

std::optional<QuoteReply> serveFinance(FileReplyCache& cache, const std::string& financePath,
                                       const RequestHeader& request) {
  return serveWholeFile(cache, financePath, request, [](const Bytes& file) -> std::optional<PreparedReply> {
    const auto finance = decodeFinanceFile(file);
    if (!finance) return std::nullopt;
    // The reply repeats the file after its range: magic, record size, records.
    return prepared(file, finance->records.empty() ? Bytes{} : Bytes(file.begin() + kRangeSize, file.end()));
  });
}

std::optional<QuoteReply> serveBlocks(FileReplyCache& cache, const std::string& blocksPath,
                                      const RequestHeader& request) {
  return serveWholeFile(cache, blocksPath, request, [](const Bytes& file) -> std::optional<PreparedReply> {
    // The file is the reply as the client received it; only a whole one is served.
    if (!decodeBlockFile(file)) return std::nullopt;
    return prepared(file, Bytes(file.begin() + kRangeSize, file.end()));
  });
}

std::optional<QuoteReply> serveCompanyText(const std::string& f10Path, const RequestHeader& request) {
  const auto file = readWholeFile(f10Path);
  if (!file) return QuoteReply::nothingNew(request.begin, request.end);
  if (file->size() < kRangeSize) return std::nullopt;
  const std::uint32_t begin = u32At(*file, 0);
  const std::uint32_t end = u32At(*file, 4);
  if (end <= request.begin || file->size() == kRangeSize) return QuoteReply::nothingNew(begin, end);
  return QuoteReply::zlib(begin, end, Bytes(file->begin() + kRangeSize, file->end()));
}

}  // namespace ostrel
