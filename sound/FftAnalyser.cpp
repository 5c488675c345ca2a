/*
 * Computes magnitude spectra of real-valued chunks with FFTW, caching one plan with its input and
 * output buffers per chunk size. getSpectrum copies the data into the plan's input and calls
 * transform. A caller can instead write straight into input(n) and then call transform. transform
 * runs the plan, takes the magnitudes of the N/2 + 1 bins and rebuilds the bin frequencies only
 * when the count or the spacing changed.
 */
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
    // Members are initialised in declaration order, so n, in and out exist before the plan is made
    // over them.
    explicit Plan(int size)
        : n(size), in(fftw_alloc_real(static_cast<size_t>(size))),
          out(fftw_alloc_complex(static_cast<size_t>(size / 2 + 1))),
          plan(fftw_plan_dft_r2c_1d(size, in, out, FFTW_ESTIMATE))
    {
    }
    ~Plan()
    {
        // The plan is destroyed before the buffers it refers to are freed.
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
    for (const auto &p : plans) {
        if (p->n == n)
            return *p;
    }
    // Each Plan is held by a unique_ptr, so references already handed out stay valid when the
    // vector grows.
    plans.push_back(std::make_unique<Plan>(n));
    return *plans.back();
}

Spectrum FftAnalyser::getSpectrum(const std::vector<double> &data, double samplingfreq)
{
    Spectrum out;
    getSpectrum(data.data(), static_cast<int>(data.size()), samplingfreq, out);
    return out;
}

void FftAnalyser::getSpectrum(const double *data, int n, double samplingfreq, Spectrum &out)
{
    // A count of zero or less leaves out with empty arrays and zero spacing, and no plan is made.
    if (n <= 0) {
        out.magnitudes.clear();
        out.frequencies.clear();
        out.spacing = 0;
        return;
    }
    std::copy_n(data, n, input(n));
    transform(n, samplingfreq, out);
}

double *FftAnalyser::input(int n) { return planFor(n).in; }

void FftAnalyser::transform(int n, double samplingfreq, Spectrum &out)
{
    Plan &plan = planFor(n);
    fftw_execute(plan.plan);

    // With n = 16384 there are 8193 bins, from 0 Hz up to the Nyquist frequency.
    const size_t bins = static_cast<size_t>(n / 2 + 1);
    out.magnitudes.resize(bins);
    for (size_t k = 0; k < bins; ++k) {
        const double re = plan.out[k][0];
        const double im = plan.out[k][1];
        out.magnitudes[k] = std::sqrt(re * re + im * im);
    }
    // Spacing computed as 1 / (N × sample period), not R / N: the two can differ in the last bit.
    const double spacing = 1.0 / (n * (1.0 / samplingfreq));
    // With n = 16384 at 44100 Hz the spacing is about 2.6917 Hz. Later chunks of the same size and
    // rate skip the frequency loop.
    if (out.frequencies.size() != bins || out.spacing != spacing) {
        out.frequencies.resize(bins);
        for (size_t k = 0; k < bins; ++k)
            out.frequencies[k] = static_cast<double>(k) * spacing;
        out.spacing = spacing;
    }
}
