#include "playback/LinesOverPicture.h"

#include "playback/SubtitleLook.h"
#include "script/Errors.h"
#include "script/TimingLine.h"

extern "C" {
#include <ass/ass.h>
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace framequill {
namespace {

// A libass colour of the look's: red, green, blue, then the transparency.
std::uint32_t LibassColor(unsigned rgba) {
    return (rgba & 0xffffff00u) | (255 - (rgba & 0xffu));
}

// The lines' look, given in mpv's units of a picture 720 high, for a track of the given height.
void SetMpvTextStyle(ASS_Style& style, double trackHeight) {
    const SubtitleLook& look = LinesLook();
    const double scale = trackHeight / 720.0;
    if (!style.FontName || look.font != style.FontName) {
        std::free(style.FontName);
        style.FontName = strdup(look.font.c_str());
    }
    style.FontSize = look.fontSize * scale;
    style.PrimaryColour = LibassColor(look.color);
    style.SecondaryColour = style.PrimaryColour;
    style.OutlineColour = LibassColor(look.borderColor);
    style.BackColour = LibassColor(look.shadowColor);
    style.BorderStyle = 1;
    style.Outline = look.border * scale;
    style.Shadow = 0;
    style.Spacing = 0;
    style.MarginL = static_cast<int>(look.marginX * scale);
    style.MarginR = style.MarginL;
    style.MarginV = static_cast<int>(look.marginY * scale);
    style.ScaleX = 1;
    style.ScaleY = 1;
    style.Alignment = 2; // bottom centre
    style.Justify = 0;
    style.Blur = 0;
    style.Bold = 0;
    style.Italic = 0;
}

// Lays a libass picture over the window: its colour where its coverage is, as much as its opacity allows.
void Blend(QImage& window, const ASS_Image& image) {
    const unsigned red = image.color >> 24, green = (image.color >> 16) & 0xff,
                   blue = (image.color >> 8) & 0xff;
    const unsigned opacity = 255 - (image.color & 0xff);
    for (int y = 0; y < image.h; ++y) {
        const int row = image.dst_y + y;
        if (row < 0 || row >= window.height())
            continue;
        auto* pixels = reinterpret_cast<QRgb*>(window.scanLine(row));
        const unsigned char* coverage = image.bitmap + static_cast<std::ptrdiff_t>(y) * image.stride;
        for (int x = 0; x < image.w; ++x) {
            const int column = image.dst_x + x;
            if (column < 0 || column >= window.width() || coverage[x] == 0)
                continue;
            // In 255 * 255ths, rounded once at the end.
            const unsigned alpha = opacity * coverage[x];
            const QRgb under = pixels[column];
            const auto mix = [alpha](unsigned over, unsigned below) {
                return (over * alpha + below * (255 * 255 - alpha) + 255 * 255 / 2) / (255 * 255);
            };
            pixels[column] =
                qRgb(static_cast<int>(mix(red, qRed(under))), static_cast<int>(mix(green, qGreen(under))),
                     static_cast<int>(mix(blue, qBlue(under))));
        }
    }
}

struct TrackFreer {
    void operator()(ASS_Track* track) const { ass_free_track(track); }
};

} // namespace

void LinesOverPicture::LibraryFreer::operator()(ass_library* library) const {
    ass_library_done(library);
}
void LinesOverPicture::RendererFreer::operator()(ass_renderer* renderer) const {
    ass_renderer_done(renderer);
}

LinesOverPicture::LinesOverPicture() : library_(ass_library_init()) {
    if (!library_)
        throw Error("Cannot draw the subtitle lines");
    // libass tells what it does on the standard error; nothing of it is for the user.
    ass_set_message_cb(
        library_.get(), [](int, const char*, va_list, void*) {}, nullptr);
    renderer_.reset(ass_renderer_init(library_.get()));
    const AVCodec* reader = avcodec_find_decoder(AV_CODEC_ID_MICRODVD);
    if (!renderer_ || !reader)
        throw Error("Cannot draw the subtitle lines");
    reader_.reset(avcodec_alloc_context3(reader));
    if (!reader_ || avcodec_open2(reader_.get(), reader, nullptr) < 0 || !reader_->subtitle_header)
        throw Error("Cannot draw the subtitle lines");
    // Fonts found as mpv finds them: by fontconfig, sans-serif unless a line names another.
    ass_set_fonts(renderer_.get(), nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    // As mpv sets libass up for subtitles without styles of their own, at its default settings.
    ass_set_selective_style_override_enabled(renderer_.get(), ASS_OVERRIDE_BIT_STYLE |
                                                                  ASS_OVERRIDE_BIT_SELECTIVE_FONT_SCALE |
                                                                  ASS_OVERRIDE_BIT_ALIGNMENT);
    ASS_Style style{};
    SetMpvTextStyle(style, 288);
    ass_set_selective_style_override(renderer_.get(), &style);
    std::free(style.FontName);
    ass_set_use_margins(renderer_.get(), 1);
    ass_set_line_position(renderer_.get(), 0);
    ass_set_shaper(renderer_.get(), ASS_SHAPING_COMPLEX);
    ass_set_hinting(renderer_.get(), ASS_HINTING_NONE);
    ass_set_line_spacing(renderer_.get(), 0);
    ass_set_pixel_aspect(renderer_.get(), 1);
    ass_set_storage_size(renderer_.get(), 0, 0);
}

LinesOverPicture::~LinesOverPicture() = default;

void LinesOverPicture::Draw(QImage& window, PictureSize drawn, const std::vector<std::string>& lines) {
    if (lines.empty())
        return;
    std::unique_ptr<ASS_Track, TrackFreer> track(ass_new_track(library_.get()));
    if (!track)
        throw Error("Cannot draw the subtitle lines");
    const char* header = reinterpret_cast<const char*>(reader_->subtitle_header);
    ass_process_codec_private(track.get(), const_cast<char*>(header), reader_->subtitle_header_size);
    if (track->default_style < track->n_styles)
        SetMpvTextStyle(track->styles[track->default_style], track->PlayResY);
    for (const std::string& line : lines) {
        // The file's reader hands its decoder what follows the two frame numbers.
        const std::string text = ParseTimingLine(line).Text;
        const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        if (!packet || av_new_packet(packet.get(), static_cast<int>(text.size())) < 0)
            throw Error("Out of memory");
        std::memcpy(packet->data, text.data(), text.size());
        packet->pts = 0;
        packet->duration = 1000;
        AVSubtitle subtitle{};
        int got = 0;
        if (avcodec_decode_subtitle2(reader_.get(), &subtitle, &got, packet.get()) < 0 || !got)
            continue;
        for (unsigned i = 0; i < subtitle.num_rects; ++i)
            if (const char* event = subtitle.rects[i]->ass)
                ass_process_chunk(track.get(), const_cast<char*>(event), static_cast<int>(std::strlen(event)),
                                  0, 1000);
        avsubtitle_free(&subtitle);
    }
    // The picture's part of the window is where mpv lays lines out; its font follows the window's height.
    const int below = window.height() - drawn.height, right = window.width() - drawn.width;
    ass_set_frame_size(renderer_.get(), window.width(), window.height());
    ass_set_margins(renderer_.get(), 0, below, 0, right);
    ass_set_font_scale(renderer_.get(), static_cast<double>(window.height()) / std::max(1, drawn.height));
    int changed = 0;
    for (const ASS_Image* image = ass_render_frame(renderer_.get(), track.get(), 0, &changed); image;
         image = image->next)
        Blend(window, *image);
}

} // namespace framequill
