// Spectrum, peak, entry rule and the chunk analysis of whole files.

#include "sound/ChunkAnalysis.h"
#include "sound/FftAnalyser.h"
#include "support/WavFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

using namespace WavFixtures;

// Registered so QFETCH can carry the vectors through the data rows.
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<int>)

namespace QTest {
// Lets QCOMPARE print vectors on failure, each value to 17 significant digits so values one unit
// in the last place apart print differently.
template <>
char *toString(const std::vector<double> &values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'g', 17);
    return qstrdup(qPrintable(QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}')));
}
} // namespace QTest

namespace {

const double pi = std::acos(-1.0);

// Bin spacing written as 1 / (n × (1 / rate)), the form the analyser's frequencies are compared
// against exactly; for 1024 at 44100 it is 43.06640625 Hz.
double spacing(int n, double rate) { return 1.0 / (n * (1.0 / rate)); }

// offset + Σ amplitude × cos on the given bins, as doubles.
std::vector<double> tones(int n, const std::vector<std::pair<int, double>> &bins, double offset = 0)
{
    std::vector<double> x(static_cast<size_t>(n), offset);
    for (const auto &[bin, amplitude] : bins) {
        for (int i = 0; i < n; ++i)
            x[static_cast<size_t>(i)] += amplitude * std::cos(2 * pi * ((bin * i) % n) / n);
    }
    return x;
}

// Channel chunks laid one after another, as applyEntryRule takes them.
std::vector<double> joined(const std::vector<std::vector<double>> &channels)
{
    // Channel 0's values first, then channel 1's, and so on.
    std::vector<double> all;
    for (const auto &c : channels)
        all.insert(all.end(), c.begin(), c.end());
    return all;
}

} // namespace

class TestAnalysis : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    FftAnalyser m_analyser;

    // The file analysis of the fixture, on one thread (tests/test_analysis_threaded.cpp shares it out).
    AnalysisOutcome analyse(const WavFixture &fixture, int n, FrequencyList &freqlist, std::vector<double> &levels,
                            const std::atomic<bool> *abandon = nullptr)
    {
        // Each call overwrites the same file in the temporary directory; a failed write is
        // reported as Unreadable.
        const QString file = m_dir.filePath(QStringLiteral("analysis.wav"));
        if (!writeWav(file, fixture))
            return AnalysisOutcome::Unreadable;
        return analyseFile(file, n, freqlist, levels, abandon, 1);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void binFrequencies_data();
    void binFrequencies();
    void magnitudes_data();
    void magnitudes();
    void getMaxFreq_data();
    void getMaxFreq();
    void peakTies_data();
    void peakTies();
    void tonePeaks_data();
    void tonePeaks();

    void levelRule_data();
    void levelRule();
    void cap_data();
    void cap();

    void chunkCounts_data();
    void chunkCounts();
    void constantFiles_data();
    void constantFiles();
    void widerCopies_data();
    void widerCopies();
    void int16BlocksMatchFileChunks();
    void abandoned();
    void analysersOnTwoThreads();
};

void TestAnalysis::binFrequencies_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("usualRate"); // R / N exactly
    QTest::newRow("1024 at 44100") << 1024 << 44100.0 << true;
    QTest::newRow("16384 at 48000") << 16384 << 48000.0 << true;
    QTest::newRow("131072 at 44100") << 131072 << 44100.0 << true;
    QTest::newRow("2048 at 22050") << 2048 << 22050.0 << true;
    QTest::newRow("4096 at 11025") << 4096 << 11025.0 << true;
    // Here 1 / (N × (1 / R)) falls one unit in the last place below R / N.
    QTest::newRow("1024 at 12345") << 1024 << 12345.0 << false;
}

void TestAnalysis::binFrequencies()
{
    QFETCH(int, n);
    QFETCH(double, rate);
    QFETCH(bool, usualRate);
    // A constant chunk of n ones: only the frequency grid is checked, n / 2 + 1 bins from 0 to
    // Nyquist.
    const Spectrum s = m_analyser.getSpectrum(std::vector<double>(static_cast<size_t>(n), 1.0), rate);
    QCOMPARE(s.magnitudes.size(), static_cast<size_t>(n / 2 + 1));
    QCOMPARE(s.frequencies.size(), static_cast<size_t>(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k) {
        // Exact: the spacing is 1 / (N × (1 / R)), and for the usual rates that is R / N.
        QVERIFY(s.frequencies[static_cast<size_t>(k)] == k * spacing(n, rate));
        if (usualRate)
            QVERIFY(s.frequencies[static_cast<size_t>(k)] == k * (rate / n));
    }
}

void TestAnalysis::magnitudes_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<std::vector<double>>("signal");
    QTest::addColumn<std::vector<double>>("expected"); // per bin, unnormalised

    // All n / 2 + 1 bins are zero except the listed ones.
    auto expect = [](int n, std::vector<std::pair<int, double>> nonzero) {
        std::vector<double> e(static_cast<size_t>(n / 2 + 1), 0.0);
        for (const auto &[bin, value] : nonzero)
            e[static_cast<size_t>(bin)] = value;
        return e;
    };
    // No mean removal: a constant lands in bin 0 as N times its value.
    QTest::newRow("constant") << 1024 << tones(1024, {}, 3.0) << expect(1024, {{0, 3.0 * 1024}});
    QTest::newRow("negative constant") << 1024 << tones(1024, {}, -2.0) << expect(1024, {{0, 2.0 * 1024}});
    // No window: a cosine on bin k gives amplitude × N / 2 there and nothing elsewhere.
    QTest::newRow("cosine on bin 7") << 1024 << tones(1024, {{7, 100.0}}) << expect(1024, {{7, 100.0 * 512}});
    QTest::newRow("two cosines and a mean") << 4096 << tones(4096, {{1, 10.0}, {900, 50.0}}, 0.5)
                                            << expect(4096, {{0, 0.5 * 4096}, {1, 10.0 * 2048}, {900, 50.0 * 2048}});
    QTest::newRow("Nyquist") << 1024 << tones(1024, {{512, 4.0}}) << expect(1024, {{512, 4.0 * 1024}});
    // An empty chunk gives empty magnitudes and frequencies.
    QTest::newRow("empty chunk") << 0 << std::vector<double>() << std::vector<double>();
}

void TestAnalysis::magnitudes()
{
    QFETCH(int, n);
    QFETCH(std::vector<double>, signal);
    QFETCH(std::vector<double>, expected);
    const Spectrum s = m_analyser.getSpectrum(signal, 44100);
    QCOMPARE(s.magnitudes.size(), expected.size());
    QCOMPARE(s.frequencies.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        // An absolute tolerance of 1e-6 × n, scaled like the magnitudes, which are of the order of
        // amplitude × n.
        if (std::abs(s.magnitudes[k] - expected[k]) > 1e-6 * n)
            QFAIL(qPrintable(QStringLiteral("bin %1: %2, expected %3").arg(k).arg(s.magnitudes[k]).arg(expected[k])));
    }
}

void TestAnalysis::getMaxFreq_data()
{
    QTest::addColumn<std::vector<double>>("magnitudes");
    QTest::addColumn<std::vector<double>>("freq");
    QTest::addColumn<double>("peak");
    const std::vector<double> f{0, 10, 20, 30};
    // Either list empty gives 0; ties go to the lowest bin, so all-zero magnitudes give bin 0's
    // frequency.
    QTest::newRow("empty magnitudes") << std::vector<double>() << f << 0.0;
    QTest::newRow("empty frequencies") << std::vector<double>{1, 2} << std::vector<double>() << 0.0;
    QTest::newRow("single bin") << std::vector<double>{5} << std::vector<double>{7} << 7.0;
    QTest::newRow("clear maximum") << std::vector<double>{1, 5, 3, 2} << f << 10.0;
    QTest::newRow("maximum in the last bin") << std::vector<double>{1, 5, 3, 6} << f << 30.0;
    QTest::newRow("tie: lower bin wins") << std::vector<double>{1, 5, 2, 5} << f << 10.0;
    QTest::newRow("tie with bin 0") << std::vector<double>{5, 1, 5, 5} << f << 0.0;
    QTest::newRow("all zero") << std::vector<double>{0, 0, 0, 0} << f << 0.0;
}

void TestAnalysis::getMaxFreq()
{
    QFETCH(std::vector<double>, magnitudes);
    QFETCH(std::vector<double>, freq);
    QFETCH(double, peak);
    QCOMPARE(::getMaxFreq(magnitudes, freq), peak);
}

void TestAnalysis::peakTies_data()
{
    QTest::addColumn<std::vector<double>>("signal");
    QTest::addColumn<int>("tiedLow");
    QTest::addColumn<int>("tiedHigh");
    // |X_1| = |X_2| = 4, |X_0| = 0, all exact.
    QTest::newRow("bins 1 and 2 of 4") << std::vector<double>{3, -1, -1, -1} << 1 << 2;
    // 1 + (−1)^n: bin 0 and the Nyquist bin both N.
    std::vector<double> alternating(1024);
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = (i % 2) ? 0 : 2;
    QTest::newRow("bin 0 and Nyquist of 1024") << alternating << 0 << 512;
}

// Equal largest magnitudes out of a real transform: the lower bin's frequency is the peak.
void TestAnalysis::peakTies()
{
    QFETCH(std::vector<double>, signal);
    QFETCH(int, tiedLow);
    QFETCH(int, tiedHigh);
    const Spectrum s = m_analyser.getSpectrum(signal, 8000);
    QCOMPARE(s.magnitudes[static_cast<size_t>(tiedLow)], s.magnitudes[static_cast<size_t>(tiedHigh)]);
    // The tie must still pick the lower bin's frequency.
    QCOMPARE(::getMaxFreq(s.magnitudes, s.frequencies), s.frequencies[static_cast<size_t>(tiedLow)]);
}

void TestAnalysis::tonePeaks_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("bin");
    QTest::newRow("1024 at 44100, bin 10") << 1024 << 44100.0 << 10;
    QTest::newRow("1024 at 8000, bin 511") << 1024 << 8000.0 << 511;
    QTest::newRow("4096 at 48000, bin 100") << 4096 << 48000.0 << 100;
    QTest::newRow("16384 at 44100, bin 3000") << 16384 << 44100.0 << 3000;
    QTest::newRow("131072 at 44100, bin 1") << 131072 << 44100.0 << 1;
}

// A whole-valued tone exactly on bin k peaks at k × s, through the mono entry rule too.
void TestAnalysis::tonePeaks()
{
    QFETCH(int, n);
    QFETCH(double, rate);
    QFETCH(int, bin);
    std::vector<double> x(static_cast<size_t>(n));
    // toneOnBin rounds each sample to a whole value, as a file stores it.
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = static_cast<double>(toneOnBin(i, n, bin, 12000));
    const Spectrum s = m_analyser.getSpectrum(x, rate);
    // For 1024 at 8000 and bin 511 the peak is 511 × 7.8125 = 3992.1875 Hz.
    QCOMPARE(::getMaxFreq(s.magnitudes, s.frequencies), bin * spacing(n, rate));
    // A mono chunk through the entry rule gives a one-value entry at the same peak.
    const ChunkEntry e = applyEntryRule(m_analyser, x.data(), 1, n, rate);
    QCOMPARE(e.entry, FreqEntry{bin * spacing(n, rate)});
}

void TestAnalysis::levelRule_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<std::vector<double>>("channels"); // joined channel chunks
    QTest::addColumn<int>("channelCount");
    QTest::addColumn<double>("level");

    const int n = 1024;
    auto chunk = [&](std::vector<std::vector<double>> c) { return joined(c); };
    // The level is the last channel's magnitude at bin c′, c′ being the index of the channel with
    // the highest peak frequency (the higher index on a tie); in mono c′ = 0, so bin 0 gives |−3|
    // × 1024 = 3072.
    QTest::newRow("mono: bin 0, the sum")
        << n << chunk({tones(n, {{40, 900.0}, {1, 50.0}}, -3.0)}) << 1 << 3.0 * n;
    // Right peaks at bin 40 above left's 20, so c′ = 1; the cosine of 70 on bin 1 shows as 70 ×
    // 512 = 35840.
    QTest::newRow("stereo, right above left: bin 1 of right")
        << n << chunk({tones(n, {{20, 900.0}}, 5.0), tones(n, {{40, 900.0}, {1, 70.0}}, 2.0)}) << 2 << 70.0 * n / 2;
    QTest::newRow("stereo, equal peaks: bin 1 of right")
        << n << chunk({tones(n, {{40, 900.0}}, 5.0), tones(n, {{40, 900.0}, {1, 70.0}}, 2.0)}) << 2 << 70.0 * n / 2;
    // Left peaks at bin 40, right at 20, so c′ = 0 and the level is right's offset, |−2| × 1024 =
    // 2048.
    QTest::newRow("stereo, right below left: bin 0 of right")
        << n << chunk({tones(n, {{40, 900.0}, {1, 30.0}}), tones(n, {{20, 900.0}, {1, 70.0}}, -2.0)}) << 2
        << 2.0 * n;
    // Peaks 9, 12, 12, 3: the highest channel with the maximum is 2, so bin 2 of channel 3.
    QTest::newRow("4 channels, tied maximum")
        << n
        << chunk({tones(n, {{9, 900.0}}), tones(n, {{12, 900.0}}), tones(n, {{12, 900.0}}),
                  tones(n, {{3, 900.0}, {2, 60.0}, {1, 40.0}}, 1.0)})
        << 4 << 60.0 * n / 2;
    // Peaks at bins 2, 1, 5, 7: the last channel is highest, so c′ = 3 and its tone of 60 on bin 3
    // gives 60 × 512 = 30720.
    QTest::newRow("4 channels, maximum in the last")
        << n
        << chunk({tones(n, {{2, 900.0}}), tones(n, {{1, 900.0}}), tones(n, {{5, 900.0}}),
                  tones(n, {{7, 900.0}, {3, 60.0}}, 1.0)})
        << 4 << 60.0 * n / 2;
    // Four values give three bins (0: 7, 1: √5, 2: 5), every peak is at bin 0, so the level's
    // bin is channel 4: past the last bin, which stands in.
    const std::vector<double> small{4, 1, 2, 0};
    QTest::newRow("more channels than bins") << 4 << chunk({small, small, small, small, small}) << 5 << 5.0;
}

void TestAnalysis::levelRule()
{
    QFETCH(int, n);
    QFETCH(std::vector<double>, channels);
    QFETCH(int, channelCount);
    QFETCH(double, level);
    const ChunkEntry e = applyEntryRule(m_analyser, channels.data(), channelCount, n, 44100);
    QCOMPARE(e.entry.size(), static_cast<size_t>(channelCount));
    QVERIFY2(std::abs(e.level - level) < 1e-6 * n, qPrintable(QString::number(e.level)));
}

void TestAnalysis::cap_data()
{
    QTest::addColumn<std::vector<int>>("bins"); // tone bin per channel
    QTest::addColumn<FreqEntry>("entry");
    QTest::addColumn<int>("levelBin"); // c′, a bin of the last channel's spectrum

    // At 34000 Hz and N = 1024 the spacing is 33.203125 exactly and bin 256 is 8500 Hz.
    const double s = 34000.0 / 1024;
    QTest::newRow("mono at 8500: kept") << std::vector<int>{256} << FreqEntry{8500} << 0;
    // Bin 257 is 8533.203125 Hz, above 8500.
    QTest::newRow("mono just above: capped") << std::vector<int>{257} << FreqEntry{0, 0} << 0;
    QTest::newRow("stereo above on the left: capped") << std::vector<int>{300, 5} << FreqEntry{0, 0} << 0;
    // Each channel keeps its own value at or below 8500; the highest peak, 8500, ties between
    // channels 1 and 3, so c′ = 3.
    QTest::newRow("4 channels at 8500: kept")
        << std::vector<int>{10, 256, 20, 256} << FreqEntry{10 * s, 8500, 20 * s, 8500} << 3;
    // One channel above the cap turns the entry into two zeros even with four channels; the level
    // still follows c′ = 1, the channel with the highest peak.
    QTest::newRow("4 channels, one above: capped") << std::vector<int>{10, 257, 20, 30} << FreqEntry{0, 0} << 1;
}

// The cap replaces the entry by two zeros whatever the channel count and leaves the level alone.
void TestAnalysis::cap()
{
    QFETCH(std::vector<int>, bins);
    QFETCH(FreqEntry, entry);
    QFETCH(int, levelBin);
    const int n = 1024;
    const double rate = 34000;
    QVERIFY(256 * spacing(n, rate) == 8500.0);
    std::vector<std::vector<double>> channels;
    for (size_t c = 0; c < bins.size(); ++c)
        channels.push_back(tones(n, {{bins[c], 1000.0}, {static_cast<int>(c), 10.0}}, 1.0));
    const std::vector<double> all = joined(channels);
    const int count = static_cast<int>(bins.size());

    const ChunkEntry e = applyEntryRule(m_analyser, all.data(), count, n, rate);
    QCOMPARE(e.entry, entry);
    const Spectrum last = m_analyser.getSpectrum(channels.back(), rate);
    // Exact comparison: the level is read straight from the last channel's spectrum.
    QCOMPARE(e.level, last.magnitudes[static_cast<size_t>(levelBin)]);
}

void TestAnalysis::chunkCounts_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("chunks");
    // Frames short of a whole chunk are dropped: 3 × 1024 + 5 gives 3 chunks, 1023 gives none, and
    // chunk size 0 gives none.
    QTest::newRow("3N + 5") << 3 * 1024 + 5 << 1024 << 3;
    QTest::newRow("exactly N") << 1024 << 1024 << 1;
    QTest::newRow("N - 1") << 1023 << 1024 << 0;
    QTest::newRow("no frames") << 0 << 1024 << 0;
    QTest::newRow("chunk size 0") << 1024 << 0 << 0;
}

// Whole chunks from frame 0, in order: chunk j carries a tone on bin 10·(j + 1).
void TestAnalysis::chunkCounts()
{
    QFETCH(int, frames);
    QFETCH(int, n);
    QFETCH(int, chunks);
    WavFixture f;
    f.channels = 2;
    // size keeps the generator from dividing by zero in the chunk-size-0 row.
    const int size = std::max(n, 1);
    f.frames = generateFrames(frames, 2, [&](qint64 i, int c) {
        // Channel 1's tone sits one bin above channel 0's, and each chunk moves both up ten bins.
        return toneOnBin(i, size, 10 * static_cast<int>(i / size + 1) + c, 10000);
    });

    // The lists start non-empty, so their contents after the call show the analysis replaces them.
    FrequencyList freqlist{{1.0}};
    std::vector<double> levels{1.0};
    QCOMPARE(analyse(f, n, freqlist, levels), AnalysisOutcome::Done);
    QCOMPARE(freqlist.size(), static_cast<size_t>(chunks));
    QCOMPARE(levels.size(), static_cast<size_t>(chunks));
    for (int j = 0; j < chunks; ++j)
        QCOMPARE(freqlist[static_cast<size_t>(j)],
                 (FreqEntry{10 * (j + 1) * spacing(n, 44100), (10 * (j + 1) + 1) * spacing(n, 44100)}));
}

void TestAnalysis::constantFiles_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<double>("level");
    const int n = 1024;
    QTest::newRow("16-bit silence, mono") << 16 << 1 << qint64(0) << 0.0;
    QTest::newRow("16-bit silence, stereo") << 16 << 2 << qint64(0) << 0.0;
    QTest::newRow("16-bit silence, 4 channels") << 16 << 4 << qint64(0) << 0.0;
    // Unsigned 8-bit silence is 128, all of it in bin 0.
    QTest::newRow("8-bit 128, mono") << 8 << 1 << qint64(128) << 128.0 * n;
    // Both stereo peaks are 0 Hz and tie, so c′ = 1, and bin 1 of a constant is 0 up to rounding.
    QTest::newRow("8-bit 128, stereo: bin 1 of right") << 8 << 2 << qint64(128) << 0.0;
}

// Constant files peak at 0 Hz in every channel of every chunk.
void TestAnalysis::constantFiles()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(qint64, value);
    QFETCH(double, level);
    const int n = 1024;
    WavFixture f;
    f.bitsPerSample = bits;
    f.channels = channels;
    // 2n + 7 frames: two whole chunks, seven frames dropped.
    f.frames = generateFrames(2 * n + 7, channels, [&](qint64, int) { return value; });
    FrequencyList freqlist;
    std::vector<double> levels;
    QCOMPARE(analyse(f, n, freqlist, levels), AnalysisOutcome::Done);
    QCOMPARE(freqlist.size(), size_t(2));
    for (size_t j = 0; j < freqlist.size(); ++j) {
        // Every channel peaks at 0 Hz, so the entry holds one 0 per channel.
        QCOMPARE(freqlist[j], FreqEntry(static_cast<size_t>(channels), 0.0));
        // Bins other than 0 of a constant cancel only up to rounding.
        QVERIFY2(std::abs(levels[j] - level) <= 1e-9 * (level + 128.0 * n), qPrintable(QString::number(levels[j])));
    }
}

void TestAnalysis::widerCopies_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    for (int bits : {24, 32}) {
        for (int channels : {1, 2})
            QTest::addRow("%d-bit, %d channels", bits, channels) << bits << channels;
    }
}

// The same 16-bit sound stored with 24 or 32 bits (shifted up by 8 or 16): same peaks, levels
// 65536 times larger.
void TestAnalysis::widerCopies()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    const int n = 1024;
    WavFixture f16;
    f16.channels = channels;
    // The tone bin rises by one per chunk; the offset of −40 and a small bin-1 tone keep every
    // level above zero.
    f16.frames = generateFrames(2 * n + 3, channels, [&](qint64 i, int c) {
        return toneOnBin(i, n, 30 + 7 * c + static_cast<int>(i / n), 9000, -40) + toneOnBin(i, n, 1, 300);
    });
    WavFixture wide = f16;
    wide.bitsPerSample = bits;
    for (auto &frame : wide.frames) {
        for (auto &v : frame)
            v *= bits == 24 ? 256 : 65536;
    }

    FrequencyList peaks16;
    FrequencyList peaksWide;
    std::vector<double> levels16;
    std::vector<double> levelsWide;
    QCOMPARE(analyse(f16, n, peaks16, levels16), AnalysisOutcome::Done);
    QCOMPARE(analyse(wide, n, peaksWide, levelsWide), AnalysisOutcome::Done);

    QCOMPARE(peaksWide, peaks16);
    // 2n + 3 frames give two chunks.
    QCOMPARE(levelsWide.size(), size_t(2));
    for (size_t j = 0; j < levels16.size(); ++j) {
        QVERIFY(levels16[j] > 0);
        QCOMPARE(levelsWide[j], levels16[j] * 65536);
    }
}

// The recording's blocks of interleaved int16 give what the file analysis gives the same audio.
void TestAnalysis::int16BlocksMatchFileChunks()
{
    const int n = 2048;
    WavFixture f;
    f.channels = 2;
    f.frames = generateFrames(2 * n, 2, [&](qint64 i, int c) {
        // The conditional binds looser than +, so channel 1 stays on bin 90 while channel 0 is on
        // bin 60 in chunk 0 and 100 in chunk 1.
        return toneOnBin(i, n, c ? 90 : 60 + static_cast<int>(i / n) * 40, 20000) + toneOnBin(i, n, 1, 500, 3);
    });
    FrequencyList freqlist;
    std::vector<double> levels;
    QCOMPARE(analyse(f, n, freqlist, levels), AnalysisOutcome::Done);
    QCOMPARE(freqlist.size(), size_t(2));

    for (int j = 0; j < 2; ++j) {
        std::vector<std::int16_t> block;
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < 2; ++c)
                block.push_back(static_cast<std::int16_t>(f.frames[static_cast<size_t>(j * n + i)][static_cast<size_t>(c)]));
        }
        const ChunkEntry e = entryFromInt16(m_analyser, block.data(), 2, n, 44100);
        QCOMPARE(e.entry, freqlist[static_cast<size_t>(j)]);
        // Entry and level must match exactly, not just closely.
        QCOMPARE(e.level, levels[static_cast<size_t>(j)]);
    }
    QCOMPARE(freqlist[0][0], 60 * spacing(n, 44100));
    QCOMPARE(freqlist[1][0], 100 * spacing(n, 44100));
}

void TestAnalysis::abandoned()
{
    WavFixture f;
    f.frames = generateFrames(4 * 1024, 1, [](qint64 i, int) { return i % 100; });
    // Set before the call: the outcome is Abandoned, and the pre-filled lists come back empty.
    const std::atomic<bool> abandon{true};
    FrequencyList freqlist{{1.0}};
    std::vector<double> levels{1.0};
    QCOMPARE(analyse(f, 1024, freqlist, levels, &abandon), AnalysisOutcome::Abandoned);
    QVERIFY(freqlist.empty());
    QVERIFY(levels.empty());
}

// Each worker plans with its own analyser; planning at the same time must not disturb results.
void TestAnalysis::analysersOnTwoThreads()
{
    // Mixed sizes, some not powers of two, so each thread prepares several transforms while the
    // other does the same.
    const std::vector<int> sizes{1024, 2048, 4096, 8192, 1536, 3000};
    auto run = [&](int offset, std::vector<double> &out) {
        FftAnalyser analyser;
        for (int round = 0; round < 3; ++round) {
            for (int n : sizes) {
                // The tone bin (n / 8 + offset) mod (n / 2) differs between the threads; for n =
                // 1024 and offset 3 it is bin 131.
                const Spectrum s = analyser.getSpectrum(tones(n, {{(n / 8 + offset) % (n / 2), 100.0}}), 44100);
                out.push_back(::getMaxFreq(s.magnitudes, s.frequencies));
            }
        }
    };
    std::vector<double> a;
    std::vector<double> b;
    std::thread first(run, 3, std::ref(a));
    std::thread second(run, 5, std::ref(b));
    first.join();
    second.join();
    std::vector<double> expectedA;
    std::vector<double> expectedB;
    // Reference results computed one thread at a time, after both threads have finished.
    run(3, expectedA);
    run(5, expectedB);
    QCOMPARE(a, expectedA);
    QCOMPARE(b, expectedB);
    QCOMPARE(a.front(), (1024 / 8 + 3) * spacing(1024, 44100));
}

QTEST_GUILESS_MAIN(TestAnalysis)
#include "test_analysis.moc"
