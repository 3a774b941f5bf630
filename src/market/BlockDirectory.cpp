/*
 * Keeps one BlockIndex built from the latest shared BlockData under a mutex, with a reader count.
 * setBlockData and markStale only set the stale flag; acquire and rebuild rebuild the index only
 * when readers_ is zero. The reference acquire returns is to index_ itself, so every acquire needs
 * a matching release before the next rebuild can happen.
 */
#include "market/BlockDirectory.h"

namespace ostrel {

void BlockDirectory::setBlockData(std::shared_ptr<const BlockData> data) {
  std::lock_guard lock(mutex_);
  data_ = std::move(data);
  stale_ = true;
}

void BlockDirectory::markStale() {
  std::lock_guard lock(mutex_);
  stale_ = true;
}

const BlockIndex& BlockDirectory::acquire() {
  std::lock_guard lock(mutex_);
  // index_ is replaced in place, so it is rebuilt only while no caller holds the reference.
  if (stale_ && readers_ == 0) rebuildLocked();
  ++readers_;
  return index_;
}

void BlockDirectory::release() {
  std::lock_guard lock(mutex_);
  // Extra release calls never drive the count below zero.
  if (readers_ > 0) --readers_;
}

void BlockDirectory::rebuild() {
  std::lock_guard lock(mutex_);
  if (readers_ == 0) rebuildLocked();
}

void BlockDirectory::rebuildLocked() {
  index_ = BlockIndex{};
  stale_ = false;
  if (!data_) return;
  for (const auto& block : data_->blocks) {
    if (isBlockHeading(block.id)) {
      index_.headings[block.id] = block.name;
    } else {
      index_.blocks[block.id].name = block.name;
    }
  }
  for (const auto& member : data_->members) {
    index_.blocksOfStock[member.stock].push_back(member.block);
    auto it = index_.blocks.find(member.block);
    // A member of a block without a record, or of a heading, still counts in blocksOfStock and
    // memberCount but joins no members list.
    if (it != index_.blocks.end()) it->second.members.push_back(member.stock);
    ++index_.memberCount[member.block];
  }
}

}  // namespace ostrel
