// The two scrolling graphs of the PC status window: processor load and network throughput.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/perf/NetPerfCounter.h"
#include "platform/perf/PdhQuery.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Static.h"

inline constexpr UINT_PTR kMeterTimer = 1000;

// What both graphs share: the history, the scrolling grid and the caption.
class CMeterGraph : public CStatic {
public:
    struct Point {
        double value = 0;
        int valid = 1;
    };
    const std::vector<Point>& History() const { return m_history; }
    const CString& Caption() const { return m_strCaption; }
    // One timer tick (the timer calls it; tests too).
    virtual void Tick() = 0;

protected:
    void PreSubclassWindow() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR nId) override;
    void AllocateHistory();
    void Append(double value);
    // The plotted height of a value, as a share of the full height.
    virtual double Scale(double value) const = 0;
    virtual int HorizontalGridStep() const = 0;

    std::vector<Point> m_history;
    int m_nStep = 1;
    int m_nCell = 14;
    int m_nGridX = 0, m_nGridY = 0;
    CFont m_font;
    CString m_strCaption;
};

class CCpuMeter : public CMeterGraph {
public:
    explicit CCpuMeter(std::string statPath = "/proc/stat") : m_query(std::move(statPath)) {}
    ~CCpuMeter() override;
    void Start();
    void Tick() override;

protected:
    void OnDestroy() override;
    double Scale(double value) const override { return value / 100.0; }
    int HorizontalGridStep() const override { return 14; }

private:
    CPdhQuery m_query;
    int m_nCounter = -1;
};

class CNetRateGraph : public CMeterGraph {
public:
    CNetRateGraph(std::string procNetDev = "/proc/net/dev", std::string sysClassNet = "/sys/class/net")
        : m_counter(std::move(procNetDev), std::move(sysClassNet)) {}
    void Start();
    void Tick() override;
    double Maximum() const { return m_dMax; }
    const CNetPerfCounter& Counter() const { return m_counter; }

protected:
    double Scale(double value) const override { return m_dMax > 0 ? value / m_dMax : 0; }
    int HorizontalGridStep() const override { return 28; }

private:
    CNetPerfCounter m_counter;
    int m_nInterface = 0;
    double m_dMax = 1.0;
};
