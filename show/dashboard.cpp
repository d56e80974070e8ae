#include "show/dashboard.h"

#include <algorithm>
#include <cmath>

#include "show/shapes.h"

namespace show {

namespace {

constexpr double kGaugeThicknessShare = 0.18;
constexpr double kGraphLineWidth = 2;
constexpr int kMinMissingSize = 8, kMaxMissingSize = 24;
// Longer than any frame's delay: no animation was drawn.
constexpr std::chrono::milliseconds kNoAnimation = std::chrono::milliseconds::max();

double Share(double value, double min, double max) {
  double share = (value - min) / (max - min);
  return share < 0 ? 0 : (share > 1 ? 1 : share);
}

media::Rgb ColourAt(const Widget& widget, double value) {
  media::Rgb colour = widget.colour;
  for (const Threshold& threshold : widget.thresholds)
    if (value >= threshold.above) colour = threshold.colour;
  return colour;
}

Box BoxOf(const Widget& widget) {
  return {widget.x, widget.y, widget.x + widget.width, widget.y + widget.height};
}

}  // namespace

std::optional<double> ResolveNumber(const ValueSource& source, const Values& values) {
  if (source.fixed) return source.fixed;
  for (const std::string& name : source.names) {
    auto found = values.find(name);
    if (found == values.end()) continue;
    if (const auto* number = std::get_if<double>(&found->second.data)) return *number;
  }
  return std::nullopt;
}

media::Picture DashboardPainter::Paint(const Page& page, std::size_t pageIndex,
                                       const Values& values, const GraphHistory& history, int width,
                                       int height, std::string& problem,
                                       std::chrono::milliseconds played) {
  problem.clear();
  untilNextFrame_ = kNoAnimation;
  media::Picture picture{width, height, {}};
  picture.rgb.resize(static_cast<std::size_t>(width) * height * media::kRgbChannels);
  Canvas canvas(picture);
  canvas.Fill(page.background);
  if (!page.backgroundImage.empty()) {
    std::string why;
    const media::Picture* background = pictures_.Get(
        page.backgroundImage,
        FitRequestFor(width, height, media::Fit::Cover, page.background, Resampling::Srgb), why,
        played, &untilNextFrame_);
    if (background)
      canvas.Paste(*background, 0, 0);
    else
      problem = why;
  }
  for (std::size_t i = 0; i < page.widgets.size(); ++i) {
    const Widget& widget = page.widgets[i];
    switch (widget.type) {
      case WidgetType::Text: {
        std::string why;
        DrawText(canvas, widget, values, why);
        if (!why.empty() && problem.empty()) problem = why;
        break;
      }
      case WidgetType::Bar:
        DrawBar(canvas, widget, ResolveNumber(widget.value, values));
        break;
      case WidgetType::Gauge:
        DrawGauge(canvas, widget, ResolveNumber(widget.value, values));
        break;
      case WidgetType::Graph:
        DrawGraph(canvas, widget, history.Points(pageIndex, i));
        break;
      case WidgetType::Image: {
        std::string why;
        DrawImage(canvas, widget, page.background, why, played);
        if (!why.empty() && problem.empty()) problem = why;
        break;
      }
    }
  }
  return picture;
}

std::optional<std::chrono::milliseconds> DashboardPainter::NextAnimationFrame() const {
  if (untilNextFrame_ == kNoAnimation) return std::nullopt;
  return untilNextFrame_;
}

void DashboardPainter::DrawText(Canvas& canvas, const Widget& widget, const Values& values,
                                std::string& problem) {
  std::string text = ExpandTemplate(widget.text, values);
  Font& font = fonts_.Get(widget.font, problem);
  Font::LineMetrics metrics = font.Metrics(widget.size);
  int width = font.Width(text, widget.size);
  // With a width the text is aligned in its box; without one, around its x.
  double x = widget.x;
  int span = widget.width;
  if (widget.align == Align::Center) x += (span - width) / 2.0;
  if (widget.align == Align::Right) x += span - width;
  int baseline = widget.y + metrics.ascent;
  if (widget.height > 0 && widget.valign == VerticalAlign::Middle)
    baseline = widget.y + (widget.height - metrics.ascent - metrics.descent) / 2 + metrics.ascent;
  if (widget.height > 0 && widget.valign == VerticalAlign::Bottom)
    baseline = widget.y + widget.height - metrics.descent;
  constexpr int kUnbounded = 1 << 20;
  canvas.SetClip({widget.width > 0 ? widget.x : -kUnbounded,
                  widget.height > 0 ? widget.y : -kUnbounded,
                  widget.width > 0 ? widget.x + widget.width : kUnbounded,
                  widget.height > 0 ? widget.y + widget.height : kUnbounded});
  font.Draw(canvas, text, x, baseline, widget.size, widget.colour);
  canvas.ClearClip();
}

void DashboardPainter::DrawMissing(Canvas& canvas, const Widget& widget) {
  int size =
      std::clamp(std::min(widget.width, widget.height) * 3 / 4, kMinMissingSize, kMaxMissingSize);
  std::string ignored;
  Font& font = fonts_.Get(FontChoice{}, ignored);
  Font::LineMetrics metrics = font.Metrics(size);
  int width = font.Width(kMissingValue, size);
  canvas.SetClip(BoxOf(widget));
  font.Draw(canvas, kMissingValue, widget.x + (widget.width - width) / 2.0,
            widget.y + (widget.height - metrics.ascent - metrics.descent) / 2 + metrics.ascent,
            size, widget.colour);
  canvas.ClearClip();
}

void DashboardPainter::DrawBar(Canvas& canvas, const Widget& widget, std::optional<double> value) {
  canvas.FillRect(widget.x, widget.y, widget.x + widget.width, widget.y + widget.height,
                  widget.track);
  if (!value) return DrawMissing(canvas, widget);
  double filled = Share(*value, widget.min, widget.max) * widget.width;
  canvas.FillRect(widget.x, widget.y, widget.x + filled, widget.y + widget.height,
                  ColourAt(widget, *value));
}

void DashboardPainter::DrawGauge(Canvas& canvas, const Widget& widget,
                                 std::optional<double> value) {
  Arc arc;
  arc.cx = widget.x + widget.width / 2.0;
  arc.cy = widget.y + widget.height / 2.0;
  arc.outer = std::min(widget.width, widget.height) / 2.0;
  double thickness = widget.thickness > 0
                         ? widget.thickness
                         : std::max(1.0, std::round(arc.outer * kGaugeThicknessShare));
  arc.inner = std::max(0.0, arc.outer - thickness);
  arc.start = widget.start;
  arc.sweep = widget.sweep;
  FillArc(canvas, arc, widget.track);
  if (!value) return DrawMissing(canvas, widget);
  arc.sweep = widget.sweep * Share(*value, widget.min, widget.max);
  FillArc(canvas, arc, ColourAt(widget, *value));
}

void DashboardPainter::DrawGraph(Canvas& canvas, const Widget& widget,
                                 const std::vector<std::optional<double>>& points) {
  Plot plot;
  plot.box = BoxOf(widget);
  plot.min = widget.min;
  plot.max = widget.max;
  plot.lineWidth = kGraphLineWidth;
  plot.points = points;
  plot.capacity = widget.history;
  DrawPlot(canvas, plot, widget.colour, widget.fill);
}

void DashboardPainter::DrawImage(Canvas& canvas, const Widget& widget, media::Rgb background,
                                 std::string& problem, std::chrono::milliseconds played) {
  const media::Picture* picture = pictures_.Get(
      widget.path,
      FitRequestFor(widget.width, widget.height, widget.fit, background, widget.resampling),
      problem, played, &untilNextFrame_);
  if (picture) canvas.Paste(*picture, widget.x, widget.y);
}

}  // namespace show
