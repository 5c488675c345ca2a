#pragma once

#include <memory>
#include <vector>

// One channel chunk's spectrum: N/2 + 1 magnitudes and the frequency of each bin in Hz.
struct Spectrum {
    std::vector<double> magnitudes;
    std::vector<double> frequencies;
    double spacing = 0; // Hz between bins, as the frequencies were computed
};

// Forward real-input FFTs of chunks. Keeps one FFTW plan and its buffers per chunk size,
// planned on first use and reused for every later chunk of that size. One analyser serves one
// thread; analysers on different threads may plan at the same time.
class FftAnalyser {
public:
    FftAnalyser();
    ~FftAnalyser();
    FftAnalyser(const FftAnalyser &) = delete;
    FftAnalyser &operator=(const FftAnalyser &) = delete;

    // |X_k| for k = 0 … N/2 of the unnormalised transform of data (no window, mean kept), and
    // bin frequencies k × s with s = 1 / (N × (1 / samplingfreq)). Empty data gives empty arrays.
    Spectrum getSpectrum(const std::vector<double> &data, double samplingfreq);
    // The same for the n values at data, reusing out's storage.
    void getSpectrum(const double *data, int n, double samplingfreq, Spectrum &out);

    // The plan's own input for chunks of n values (n ≥ 1): write n values there, then transform()
    // them, saving the copy getSpectrum makes. Valid until the next call with another n.
    double *input(int n);
    // The spectrum of the n values last written into input(n), into out's storage; the bin
    // frequencies are computed again only when n or the rate changed.
    void transform(int n, double samplingfreq, Spectrum &out);

private:
    struct Plan;
    Plan &planFor(int n);

    std::vector<std::unique_ptr<Plan>> plans;
};
