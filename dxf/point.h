#pragma once

// A point of the drawing as the reader has it: absolute, in double.
struct Point {
    double x = 0.0;
    double y = 0.0;
};
