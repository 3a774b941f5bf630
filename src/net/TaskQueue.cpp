/*
 * Holds download tasks in a deque under a recursive mutex, newest at the front. add refuses
 * duplicates and evicts from the back before inserting, take removes the first task not yet taken,
 * and clear and close answer whatever is left with answerFailed.
 */
#include "net/TaskQueue.h"

#include <algorithm>

#include "platform/Trace.h"

namespace ostrel {

void TaskQueue::add(DownloadTask task) {
  std::lock_guard lock(mutex_);
  tracef("to add task =%x, id=%x\n", task.code, task.id);
  // Reset first, so a task marked taken and added again can be taken again.
  task.status = TaskStatus::New;
  if (closed_) {
    task.answerFailed();
    return;
  }
  const bool duplicate = std::any_of(tasks_.begin(), tasks_.end(), [&](const DownloadTask& waiting) {
    return waiting.code == task.code && waiting.id == task.id;
  });
  if (duplicate) {
    tracef("add task but same =%x, id=%x\n", task.code, task.id);
    task.answerFailed();
    return;
  }
  // With kCapacity 16, a queue holding 16 tasks loses its oldest, leaving 15 before the new one
  // goes in front.
  while (tasks_.size() > kCapacity - 1) {
    const DownloadTask evicted = tasks_.back();
    tasks_.pop_back();
    tracef("del task same =%x, id=%x\n", evicted.code, evicted.id);
    evicted.answerFailed();
  }
  tasks_.push_front(task);
}

std::optional<DownloadTask> TaskQueue::take() {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(tasks_.begin(), tasks_.end(),
                               [](const DownloadTask& t) { return t.status != TaskStatus::Taken; });
  if (it == tasks_.end()) return std::nullopt;
  DownloadTask task = *it;
  task.status = TaskStatus::Taken;
  tasks_.erase(it);
  tracef("task = %d\n", static_cast<int>(tasks_.size()));
  return task;
}

void TaskQueue::clear() {
  std::lock_guard lock(mutex_);
  // Taken out first: a callback that adds again must not see the tasks being answered.
  std::deque<DownloadTask> waiting;
  waiting.swap(tasks_);
  for (const DownloadTask& task : waiting) task.answerFailed();
}

void TaskQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  // clear locks the mutex this call already holds; the recursive mutex allows that.
  clear();
}

std::size_t TaskQueue::size() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace ostrel
