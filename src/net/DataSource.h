#pragma once
// The request interface through which the data store asks for data; QuoteService
// implements it.
#include <cstdint>

#include "net/ByteBuffer.h"

namespace ostrel {

// Called exactly once for every queued request: on success with the reply payload and
// ok = true, otherwise with null and false. Runs on a download worker.
using CompletionCallback = void (*)(std::uint32_t id, void* user, const ByteBuffer* payload, bool ok);

class DataSource {
 public:
  virtual ~DataSource() = default;
  // One exchange on the calling thread; true when target holds a reply payload.
  virtual bool request(std::uint16_t code, std::uint32_t id, std::uint32_t begin, std::uint32_t end,
                       ByteBuffer& target) = 0;
  // Queues the request for the download workers; always accepted, the outcome is told
  // only through the callback.
  virtual bool queueRequest(std::uint32_t code, std::uint32_t id, std::uint32_t begin, std::uint32_t end,
                            CompletionCallback callback, void* user) = 0;
};

}  // namespace ostrel

namespace ostrel {

// The data source the store asks: the session's QuoteService unless an override is set
// (tests hand the store a source of their own).
DataSource* dataSource();
void setDataSourceOverride(DataSource* source);

}  // namespace ostrel
