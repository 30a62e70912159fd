// One row of scripts/bench's table, printed by a bench after its own report:
//   ROW <tab> what <tab> ours <tab> reference <tab> unit <tab> ratio <tab> target <tab> met
// The ratio is ours against the reference measured in the same run; the target bounds the ratio (or,
// for a figure without a reference, the figure itself). scripts/bench repeats the program and takes
// the median and spread of each row over the runs.
#pragma once

#include <cmath>
#include <cstdio>

namespace bench {

enum class Want { AtLeast, AtMost };

inline void Row(const char* what, double ours, double reference, const char* unit, Want want, double target) {
    const bool hasReference = reference > 0 && std::isfinite(reference);
    const double judged = hasReference ? ours / reference : ours;
    const bool met = want == Want::AtLeast ? judged >= target : judged <= target;
    std::printf("ROW\t%s\t%.4g\t", what, ours);
    if (hasReference)
        std::printf("%.4g\t%s\t%.3f\t", reference, unit, judged);
    else
        std::printf("-\t%s\t-\t", unit);
    std::printf("%s %g\t%s\n", want == Want::AtLeast ? ">=" : "<=", target, met ? "met" : "NOT met");
    std::fflush(stdout);
}

}  // namespace bench
