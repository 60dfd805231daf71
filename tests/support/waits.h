#pragma once

// How long a test waits for the program to get somewhere (a box after an
// import, a picture drawn on its thread, a check's answer, another desk's
// change arriving): not a claim about its speed, but long enough for a
// sanitizer build on a loaded machine of two cores. Each wait ends as soon
// as its condition holds.
constexpr int program_wait_ms = 60000;
