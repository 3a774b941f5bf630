/*
 * Checks how TaskQueue answers, keeps and serves DownloadTasks. Each test adds tasks whose
 * callback reports to a CallbackRecorder or to a local struct, then compares the answers already
 * given with what take() still returns. The rules checked are these: a task is a duplicate only
 * when a waiting task has the same code and id; tasks are served newest first, and the oldest is
 * evicted at kCapacity; close() answers every waiting task and every later one; and a callback may
 * call add() while the queue is answering it.
 */
#include "net/TaskQueue.h"

#include <gtest/gtest.h>

#include "CallbackRecorder.h"

namespace ostrel {
namespace {

using testing::CallbackRecorder;

// The recorder's static callback receives the recorder through the user pointer, so every answer
// the queue gives lands in that recorder, which must outlive any use of the task.
DownloadTask task(std::uint32_t code, std::uint32_t id, CallbackRecorder& recorder) {
  DownloadTask t;
  t.code = code;
  t.id = id;
  t.callback = &CallbackRecorder::callback;
  t.user = &recorder;
  return t;
}

// Calls take() until it gives an empty result, checks that each task comes out marked Taken, and
// returns the ids in the order they were served.
std::vector<std::uint32_t> drainIds(TaskQueue& queue) {
  std::vector<std::uint32_t> ids;
  while (auto t = queue.take()) {
    EXPECT_EQ(t->status, TaskStatus::Taken);
    ids.push_back(t->id);
  }
  return ids;
}

// Duplicates are matched on code and id together: 0x301/7 and then 0x401/7 are both kept, and a
// second 0x301/7 is answered at once with ok false and no payload.
TEST(TaskQueue, DuplicateOfAWaitingTaskIsAnsweredAndDropped) {
  CallbackRecorder recorder;
  TaskQueue queue;
  queue.add(task(0x301, 7, recorder));
  queue.add(task(0x401, 7, recorder));  // same id, other code: kept
  queue.add(task(0x301, 7, recorder));  // duplicate: answered at once

  ASSERT_EQ(recorder.completions().size(), 1u);
  EXPECT_EQ(recorder.completions()[0].id, 7u);
  EXPECT_FALSE(recorder.completions()[0].ok);
  EXPECT_FALSE(recorder.completions()[0].hadPayload);

  // Service is newest first, so 0x401, added after the waiting 0x301, comes out before it.
  const auto first = queue.take();
  const auto second = queue.take();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->code, 0x401u);
  EXPECT_EQ(second->code, 0x301u);  // the waiting original is still served
  EXPECT_FALSE(queue.take());

  // Once taken it is no longer waiting, so the same request may be queued again.
  queue.add(task(0x301, 7, recorder));
  EXPECT_EQ(queue.size(), 1u);
}

// Seventeen adds leave kCapacity tasks after one eviction, so the capacity here is 16; the add of
// id 17 evicts id 1, the oldest, and answers it with ok false.
TEST(TaskQueue, ServesNewestFirstAndEvictsTheOldestWhenFull) {
  CallbackRecorder recorder;
  TaskQueue queue;
  for (std::uint32_t id = 1; id <= 17; ++id) queue.add(task(0x301, id, recorder));

  ASSERT_EQ(recorder.completions().size(), 1u);
  EXPECT_EQ(recorder.completions()[0].id, 1u);  // the back of the queue
  EXPECT_FALSE(recorder.completions()[0].ok);
  EXPECT_EQ(queue.size(), TaskQueue::kCapacity);

  std::vector<std::uint32_t> expected;
  // Because service is newest first, the drained order runs from 17 down to 2.
  for (std::uint32_t id = 17; id >= 2; --id) expected.push_back(id);
  EXPECT_EQ(drainIds(queue), expected);
  EXPECT_EQ(recorder.completions().size(), 1u);  // taking answers nothing
}

// After close(), the five waiting tasks and the sixth one added later are each answered exactly
// once, none with ok or a payload, and the queue is empty.
TEST(TaskQueue, CloseAnswersEveryWaitingTaskOnceAndRefusesLaterOnes) {
  CallbackRecorder recorder;
  TaskQueue queue;
  for (std::uint32_t id = 1; id <= 5; ++id) queue.add(task(0x302, id, recorder));
  queue.close();
  queue.add(task(0x302, 6, recorder));

  EXPECT_EQ(queue.size(), 0u);
  EXPECT_FALSE(queue.take());
  const auto answers = recorder.answersPerId();
  ASSERT_EQ(answers.size(), 6u);
  for (const auto& [id, count] : answers) EXPECT_EQ(count, 1) << id;
  for (const auto& c : recorder.completions()) EXPECT_FALSE(c.ok || c.hadPayload);
}

// A callback that queues again from inside the queue's own answer must not deadlock.
TEST(TaskQueue, CallbackMayAddAgain) {
  struct Requeue {
    TaskQueue* queue;
    int calls = 0;
    // The call counter limits the nested add to the first answer, so a second answer cannot queue
    // again without end.
    static void callback(std::uint32_t id, void* user, const ByteBuffer*, bool) {
      auto* self = static_cast<Requeue*>(user);
      if (++self->calls == 1) {
        DownloadTask again;
        again.code = 0x205;
        again.id = id + 1;
        self->queue->add(again);
      }
    }
  };
  TaskQueue queue;
  Requeue requeue{&queue};
  DownloadTask t;
  t.code = 0x205;
  t.id = 1;
  t.callback = &Requeue::callback;
  t.user = &requeue;
  queue.add(t);
  // The duplicate is answered inside this add, and the callback's own add puts id 2 in the queue
  // during that call; a size of 2 shows that the original id 1 is still waiting as well.
  queue.add(t);  // duplicate: the callback adds id 2
  EXPECT_EQ(requeue.calls, 1);
  EXPECT_EQ(queue.size(), 2u);
}

}  // namespace
}  // namespace ostrel
