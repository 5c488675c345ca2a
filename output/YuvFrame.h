#pragma once

#include <QSize>

#include <memory>

class QImage;
struct AVCodecContext;
struct AVFrame;

// One picture in the encoders' 4:2:0 layout, filled from the canvas's 32-bit pixels by libyuv:
// BT.601 matrix, limited range (luma 16 to 235, as libswscale's default conversion gives), each
// chroma sample the mean of the 2x2 pixels it covers (sited at their centre). tagEncoder() tells an
// encoder exactly this, so a player converts back with the same matrix and range.
// Owns its planes. Used on one thread at a time; an encoder given the frame may keep a reference to
// its planes, which convertFrom() then leaves to it (it writes into fresh planes instead).
class YuvFrame {
public:
    // Planes for `size` (each side even, at least 2); isNull() when memory ran out.
    explicit YuvFrame(QSize size);
    ~YuvFrame();
    YuvFrame(YuvFrame &&) noexcept;
    YuvFrame &operator=(YuvFrame &&) noexcept;

    bool isNull() const { return !planes; }
    QSize size() const { return frameSize; }

    // Fills the planes from `image`: ARGB32 premultiplied, the frame's size (alpha is dropped, so
    // what is not opaque darkens toward black). False when the image does not fit, or when fresh
    // planes were needed and memory ran out.
    bool convertFrom(const QImage &image);

    // The frame for avcodec_send_frame; its pts is the caller's to set.
    AVFrame *frame() const { return planes.get(); }

    // Sets the colour description of `codec` (matrix, range, primaries, transfer, chroma siting)
    // to what convertFrom writes from the canvas's sRGB pixels. Before the encoder is opened.
    static void tagEncoder(AVCodecContext &codec);

private:
    struct Free {
        void operator()(AVFrame *frame) const;
    };
    QSize frameSize;
    std::unique_ptr<AVFrame, Free> planes;
};
