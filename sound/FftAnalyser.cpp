#include "sound/FftAnalyser.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

namespace {

// FFTW's planner keeps global tables; with the thread-safe hooks installed (once per process)
// two workers can plan concurrently. Executing distinct plans never needed a lock.
void makePlannerThreadSafe()
{
    static const bool installed = [] {
        fftw_make_planner_thread_safe();
        return true;
    }();
    (void)installed;
}

} // namespace

struct FftAnalyser::Plan {
    explicit Plan(int size)
        : n(size), in(fftw_alloc_real(static_cast<size_t>(size))),
          out(fftw_alloc_complex(static_cast<size_t>(size / 2 + 1))),
          plan(fftw_plan_dft_r2c_1d(size, in, out, FFTW_ESTIMATE))
    {
    }
    ~Plan()
    {
        fftw_destroy_plan(plan);
        fftw_free(out);
        fftw_free(in);
    }
    Plan(const Plan &) = delete;
    Plan &operator=(const Plan &) = delete;

    int n;
    double *in;
    fftw_complex *out;
    fftw_plan plan;
};

FftAnalyser::FftAnalyser() { makePlannerThreadSafe(); }

FftAnalyser::~FftAnalyser() = default;

FftAnalyser::Plan &FftAnalyser::planFor(int n)
{
    for (const auto &p : m_plans) {
        if (p->n == n)
            return *p;
    }
    m_plans.push_back(std::make_unique<Plan>(n));
    return *m_plans.back();
}

Spectrum FftAnalyser::getSpectrum(const std::vector<double> &data, double samplingfreq)
{
    Spectrum out;
    getSpectrum(data.data(), static_cast<int>(data.size()), samplingfreq, out);
    return out;
}

void FftAnalyser::getSpectrum(const double *data, int n, double samplingfreq, Spectrum &out)
{
    if (n <= 0) {
        out.magnitudes.clear();
        out.frequencies.clear();
        return;
    }
    Plan &plan = planFor(n);
    std::copy_n(data, n, plan.in);
    fftw_execute(plan.plan);

    const int bins = n / 2 + 1;
    out.magnitudes.resize(static_cast<size_t>(bins));
    out.frequencies.resize(static_cast<size_t>(bins));
    // Spacing computed as 1 / (N × sample period), not R / N: the two can differ in the last bit.
    const double spacing = 1.0 / (n * (1.0 / samplingfreq));
    for (int k = 0; k < bins; ++k) {
        const double re = plan.out[k][0];
        const double im = plan.out[k][1];
        out.magnitudes[static_cast<size_t>(k)] = std::sqrt(re * re + im * im);
        out.frequencies[static_cast<size_t>(k)] = k * spacing;
    }
}
