#pragma once
// The running largest absolute error of a pass and its verdict.
namespace validation {

class TErrorTally {
public:
    explicit TErrorTally(long double tolerance) : tolerance_(tolerance) {}

    // Counts one error. Both tests are "not (bound >= a)" and compare
    // quietly: a NaN error becomes the maximum shown and fails the pass
    // instead of slipping through as "not greater". An error equal to the
    // tolerance passes.
    void Add(long double error);

    long double MaxError() const { return maxError_; }
    bool Passed() const { return passed_; }

private:
    long double tolerance_;
    long double maxError_ = 0;
    bool passed_ = true;
};

}  // namespace validation
