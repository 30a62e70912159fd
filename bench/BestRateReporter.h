// A console reporter that keeps, per benchmark ("name" or "name/args"), the best value of one counter
// over the repetitions, so that a program can print ratios after the run. The best, because the machine
// is shared and slow runs are interference.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class BestRateReporter : public benchmark::ConsoleReporter {
public:
    explicit BestRateReporter(std::string counter) : m_counter(std::move(counter)) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            auto it = r.counters.find(m_counter);
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration) {
                double& best =
                    best_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)];
                best = std::max(best, it->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // 0 when the benchmark did not run.
    double Best(const std::string& name) const {
        auto it = best_.find(name);
        return it == best_.end() ? 0.0 : it->second;
    }

private:
    std::string m_counter;
    std::map<std::string, double> best_;
};
