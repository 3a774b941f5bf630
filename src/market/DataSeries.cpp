#include "market/DataSeries.h"

namespace ostrel {

// Shared between a series and the tickets of its queued requests: a ticket may come back
// after the series is gone, and then finds it detached.
struct DataSeries::Link {
  std::mutex mutex;
  DataSeries* series = nullptr;
};

DataSeries::DataSeries(SeriesKind kind, StockId id) : stockId_(id), kind_(kind), link_(std::make_shared<Link>()) {
  link_->series = this;
}

DataSeries::~DataSeries() { detachFromDownloads(); }

void DataSeries::detachFromDownloads() {
  std::lock_guard lock(link_->mutex);
  link_->series = nullptr;
}

void DataSeries::copyStateTo(DataSeries& other) const {
  if (&other == this) return;
  std::scoped_lock lock(mutex_, other.mutex_);
  other.firstTime_ = firstTime_;
  other.lastTime_ = lastTime_;
  other.stockId_ = stockId_;
  other.kind_ = kind_;
  other.filePath_ = filePath_;
  other.count_ = count_;
  other.pending_.store(false);
  other.dirty_ = false;
}

bool DataSeries::dirty() const {
  std::lock_guard lock(mutex_);
  return dirty_;
}

std::int32_t DataSeries::firstTime() const {
  std::lock_guard lock(mutex_);
  return firstTime_;
}

std::int32_t DataSeries::lastTime() const {
  std::lock_guard lock(mutex_);
  return lastTime_;
}

int DataSeries::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

std::string DataSeries::filePath() const {
  std::lock_guard lock(mutex_);
  return filePath_;
}

bool DataSeries::queueDownload(std::uint32_t code, std::uint32_t begin, std::uint32_t end) {
  DataSource* source = source_.load();
  if (source == nullptr) return false;
  pending_.store(true);
  // The source may answer at once on this thread (a duplicate is rejected that way), so
  // no series lock is held here.
  auto* ticket = new std::shared_ptr<Link>(link_);
  source->queueRequest(code, stockId_, begin, end, &DataSeries::completion, ticket);
  return true;
}

void DataSeries::completion(std::uint32_t id, void* user, const ByteBuffer* payload, bool ok) {
  std::unique_ptr<std::shared_ptr<Link>> ticket(static_cast<std::shared_ptr<Link>*>(user));
  if (!ticket) return;
  Link& link = **ticket;
  std::lock_guard lock(link.mutex);
  DataSeries* series = link.series;
  if (series == nullptr) return;
  if (ok && payload != nullptr && series->acceptsData()) {
    series->feed(id, payload);
    if (SeriesOwner* owner = series->owner_.load()) owner->notify(series->kind(), series->stockId());
  }
  series->pending_.store(false);
}

}  // namespace ostrel
