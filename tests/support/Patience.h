#pragma once
// How long a test waits for what it needs before it gives up. It only bounds a hang: every wait
// ends as soon as what it waits for has happened, and a machine whose every core is busy (the
// sanitizers' cost on top) may take many seconds to deliver an activation, start a process or
// finish a worker's item. A test never asserts that something happened within a time; timing
// belongs to the bench.

namespace testing_support {

inline constexpr int kPatienceMs = 60000;

}  // namespace testing_support
