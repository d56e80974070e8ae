/*
 * Paints a dashboard page into a new picture: the background colour, then the background image,
 * then the widgets in their order, so later ones cover earlier ones. A widget with a repeat
 * pattern is copied once per match, shrunk to a grid cell and drawn like any other. Values are
 * resolved while drawing, except for graphs, whose points come from the history under the page's
 * index, the widget's index and, in a repeat, the match's name. A missing value or picture never
 * stops the page; the first picture problem is handed back beside the result. Methods that set a
 * clip clear it again, since the canvas is shared by the widgets.
 */
#include "show/dashboard.h"

#include <algorithm>
#include <cmath>

#include "show/graph_scale.h"
#include "show/shapes.h"

namespace show {

namespace {

constexpr double kGaugeThicknessShare = 0.18;
constexpr double kGraphLineWidth = 2;
constexpr int kMinMissingSize = 8, kMaxMissingSize = 24;
// A graph's scale label: small, a little in from its top left corner.
constexpr int kScaleLabelSize = 11;
constexpr int kScaleLabelInset = 2;

// Needs max greater than min. In 0 to 200 the value 50 gives 0.25; 250 gives 1 and -10 gives 0, so
// bars and gauges never leave their track.
double Share(double value, double min, double max) {
  double share = (value - min) / (max - min);
  return share < 0 ? 0 : (share > 1 ? 1 : share);
}

// The last threshold reached in list order wins, which is the highest one only if the list
// ascends. With 50 yellow and 80 red, 85 passes both and ends red; 80 itself is red too.
media::Rgb ColourAt(const Widget& widget, double value) {
  media::Rgb colour = widget.colour;
  for (const Threshold& threshold : widget.thresholds)
    if (value >= threshold.above) colour = threshold.colour;
  return colour;
}

Box BoxOf(const Widget& widget) {
  return {widget.x, widget.y, widget.x + widget.width, widget.y + widget.height};
}

// Cell `index` of `count` in a repeated widget's grid: `columns` across (all in one row when
// not given), filled row by row, `gap` pixels apart.
Widget CellOf(const Widget& widget, std::size_t index, std::size_t count) {
  // The count must be at least 1, or columns becomes 0 and the divisions below fail; Paint calls
  // this only from its loop over matches.
  const int n = static_cast<int>(count), i = static_cast<int>(index);
  const int columns = widget.columns > 0 ? std::min(widget.columns, n) : n;
  // Rounds up: 10 cells in 4 columns take (10 + 3) / 4 = 3 rows.
  const int rows = (n + columns - 1) / columns;
  Widget cell = widget;
  // The gaps are taken off before dividing: 320 wide with 4 columns and gap 2 gives (320 - 6) / 4
  // = 78, at offsets 0, 80, 160 and 240. The 2 pixels left over stay empty at the right. Gaps
  // wider than the box make the size zero or negative, which Paint checks.
  cell.width = (widget.width - widget.gap * (columns - 1)) / columns;
  cell.height = (widget.height - widget.gap * (rows - 1)) / rows;
  cell.x = widget.x + (i % columns) * (cell.width + widget.gap);
  cell.y = widget.y + (i / columns) * (cell.height + widget.gap);
  return cell;
}

// The newest value a graph has, for its thresholds.
std::optional<double> Newest(const std::vector<std::optional<double>>& points) {
  // Searches from the end and skips frames without a value, so a short gap doesn't reset the
  // graph's colour.
  for (auto it = points.rbegin(); it != points.rend(); ++it)
    if (*it) return *it;
  return std::nullopt;
}

}  // namespace

// A fixed number comes first, then arithmetic, then the names in order, where the first with a
// number wins. Arithmetic returns its result even when empty; its names are operands, not
// alternatives to fall back on.
std::optional<double> ResolveNumber(const ValueSource& source, const Values& values,
                                    const Repeat* repeat) {
  if (source.fixed) return source.fixed;
  if (source.arithmetic)
    return Evaluate(*source.arithmetic,
                    [&](const std::string& name) { return NumberOf(name, values, repeat); });
  for (const std::string& name : source.names)
    if (std::optional<double> number = NumberOf(name, values, repeat)) return number;
  return std::nullopt;
}

media::Picture DashboardPainter::Paint(const Page& page, std::size_t pageIndex,
                                       const Values& values, const GraphHistory& history, int width,
                                       int height, std::string& problem) {
  problem.clear();
  media::Picture picture{width, height, {}};
  picture.rgb.resize(static_cast<std::size_t>(width) * height * media::kRgbChannels);
  Canvas canvas(picture);
  canvas.Fill(page.background);
  if (!page.backgroundImage.empty()) {
    std::string why;
    // Fitted to the whole picture, so it is pasted at 0, 0. Without it the page goes on over the
    // plain background colour.
    const media::Picture* background = pictures_.Get(
        page.backgroundImage,
        FitRequestFor(width, height, media::Fit::Cover, page.background, Resampling::Srgb), why);
    if (background)
      canvas.Paste(*background, 0, 0);
    else
      problem = why;
  }
  for (std::size_t i = 0; i < page.widgets.size(); ++i) {
    const Widget& widget = page.widgets[i];
    if (widget.each.empty()) {
      DrawWidget(canvas, widget, values, nullptr, history.Points(pageIndex, i), page.background,
                 problem);
      continue;
    }
    std::vector<Repeat> cells = MatchesOf(widget.each, values);
    for (std::size_t k = 0; k < cells.size(); ++k) {
      Widget cell = CellOf(widget, k, cells.size());
      // A cell the gaps left without width or height is skipped; its neighbours are still drawn.
      if (cell.width > 0 && cell.height > 0)
        DrawWidget(canvas, cell, values, &cells[k], history.Points(pageIndex, i, cells[k].name),
                   page.background, problem);
    }
  }
  return picture;
}

void DashboardPainter::DrawWidget(Canvas& canvas, const Widget& widget, const Values& values,
                                  const Repeat* repeat,
                                  const std::vector<std::optional<double>>& points,
                                  media::Rgb background, std::string& problem) {
  switch (widget.type) {
    case WidgetType::Text:
      DrawText(canvas, widget, values, repeat);
      break;
    case WidgetType::Bar:
      DrawBar(canvas, widget, ResolveNumber(widget.value, values, repeat));
      break;
    case WidgetType::Gauge:
      DrawGauge(canvas, widget, ResolveNumber(widget.value, values, repeat));
      break;
    case WidgetType::Graph:
      DrawGraph(canvas, widget, points);
      break;
    case WidgetType::Image: {
      // A separate string keeps an earlier message from being overwritten, so the caller sees the
      // first problem of the page.
      std::string why;
      DrawImage(canvas, widget, background, why);
      if (!why.empty() && problem.empty()) problem = why;
      break;
    }
    case WidgetType::Rect:
      DrawRect(canvas, widget);
      break;
    case WidgetType::Line:
      show::DrawLine(canvas, widget.x, widget.y, widget.x2, widget.y2, widget.lineWidth,
                     widget.colour);
      break;
  }
}

void DashboardPainter::DrawText(Canvas& canvas, const Widget& widget, const Values& values,
                                const Repeat* repeat) {
  std::string text = ExpandTemplate(widget.text, values, repeat);
  media::Rgb colour = widget.colour;
  // Without thresholds the value isn't looked up at all; with them, a missing value leaves the
  // widget's own colour.
  if (!widget.thresholds.empty())
    if (std::optional<double> number = ResolveNumber(widget.value, values, repeat))
      colour = ColourAt(widget, *number);
  Font::LineMetrics metrics = font_.Metrics(widget.size);
  int width = font_.Width(text, widget.size);
  // With a width the text is aligned in its box; without one, around its x.
  double x = widget.x;
  int span = widget.width;
  // The formulas also serve a text without a width, where span is 0: at x 120 a text 50 wide
  // starts at 95 when centred and at 70 when aligned right.
  if (widget.align == Align::Center) x += (span - width) / 2.0;
  if (widget.align == Align::Right) x += span - width;
  int baseline = widget.y + metrics.ascent;
  // With height 60, ascent 15 and descent 5 the baseline lies (60 - 20) / 2 + 15 = 35 below y.
  if (widget.height > 0 && widget.valign == VerticalAlign::Middle)
    baseline = widget.y + (widget.height - metrics.ascent - metrics.descent) / 2 + metrics.ascent;
  if (widget.height > 0 && widget.valign == VerticalAlign::Bottom)
    baseline = widget.y + widget.height - metrics.descent;
  // Far beyond any coordinate the schema allows, so a side without a size is not cut; width and
  // height are decided separately.
  constexpr int kUnbounded = 1 << 20;
  canvas.SetClip({widget.width > 0 ? widget.x : -kUnbounded,
                  widget.height > 0 ? widget.y : -kUnbounded,
                  widget.width > 0 ? widget.x + widget.width : kUnbounded,
                  widget.height > 0 ? widget.y + widget.height : kUnbounded});
  font_.Draw(canvas, text, x, baseline, widget.size, colour);
  canvas.ClearClip();
}

void DashboardPainter::DrawMissing(Canvas& canvas, const Widget& widget) {
  // Three quarters of the box's shorter side, within 8 to 24: a bar of 240x20 gets size 15. In a
  // very small box the minimum may not fit, hence the clip.
  int size =
      std::clamp(std::min(widget.width, widget.height) * 3 / 4, kMinMissingSize, kMaxMissingSize);
  Font::LineMetrics metrics = font_.Metrics(size);
  int width = font_.Width(kMissingValue, size);
  canvas.SetClip(BoxOf(widget));
  font_.Draw(canvas, kMissingValue, widget.x + (widget.width - width) / 2.0,
             widget.y + (widget.height - metrics.ascent - metrics.descent) / 2 + metrics.ascent,
             size, widget.colour);
  canvas.ClearClip();
}

void DashboardPainter::DrawBar(Canvas& canvas, const Widget& widget, std::optional<double> value) {
  canvas.FillRect(widget.x, widget.y, widget.x + widget.width, widget.y + widget.height,
                  widget.track);
  if (!value) return DrawMissing(canvas, widget);
  // Kept fractional: 30 of 0 to 100 on a bar 125 wide fills 37.5 pixels.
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
  // A box of 120x100 has an outer radius of 50 and so a ring of 9 by default; tiny gauges keep at
  // least 1 pixel.
  double thickness = widget.thickness > 0
                         ? widget.thickness
                         : std::max(1.0, std::round(arc.outer * kGaugeThicknessShare));
  // A ring thicker than the radius would make this negative; at 0 the gauge becomes a filled
  // sector.
  arc.inner = std::max(0.0, arc.outer - thickness);
  arc.start = widget.start;
  arc.sweep = widget.sweep;
  FillArc(canvas, arc, widget.track);
  if (!value) return DrawMissing(canvas, widget);
  // The track is already drawn with the full sweep, so the arc can be reused: half of 270 degrees
  // is 135, from the same start.
  arc.sweep = widget.sweep * Share(*value, widget.min, widget.max);
  FillArc(canvas, arc, ColourAt(widget, *value));
}

void DashboardPainter::DrawGraph(Canvas& canvas, const Widget& widget,
                                 const std::vector<std::optional<double>>& points) {
  // Worked out once, so the plot and its label show the same ends, also when they are automatic.
  GraphScale scale = ScaleOf(points, widget.autoMin, widget.min, widget.autoMax, widget.max);
  Plot plot;
  plot.box = BoxOf(widget);
  plot.min = scale.min;
  plot.max = scale.max;
  plot.lineWidth = kGraphLineWidth;
  plot.points = points;
  plot.capacity = widget.history;
  std::optional<double> newest = Newest(points);
  // One colour serves the whole line, chosen by the newest value and not point by point.
  DrawPlot(canvas, plot, newest ? ColourAt(widget, *newest) : widget.colour, widget.fill);
  if (widget.scaleLabel.parts.empty()) return;
  // The label is expanded with these two values alone, so no other name can be resolved in it.
  const Values ends = {{"min", {scale.min, ""}}, {"max", {scale.max, ""}}};
  canvas.SetClip(plot.box);
  font_.Draw(canvas, ExpandTemplate(widget.scaleLabel, ends), widget.x + kScaleLabelInset,
             widget.y + kScaleLabelInset + font_.Metrics(kScaleLabelSize).ascent, kScaleLabelSize,
             widget.colour);
  canvas.ClearClip();
}

void DashboardPainter::DrawRect(Canvas& canvas, const Widget& widget) {
  const double x0 = widget.x, y0 = widget.y;
  const double x1 = widget.x + widget.width, y1 = widget.y + widget.height;
  if (widget.border > 0)
    FillRoundedRect(canvas, x0, y0, x1, y1, widget.radius, widget.borderColour);
  const double b = widget.border;
  // The border is a full shape under this one, which leaves a rim of b pixels showing. Its radius
  // shrinks by b to keep the rim even: radius 10 with border 3 gives 7, never below 0.
  FillRoundedRect(canvas, x0 + b, y0 + b, x1 - b, y1 - b, std::max(widget.radius - b, 0.0),
                  widget.colour);
}

void DashboardPainter::DrawImage(Canvas& canvas, const Widget& widget, media::Rgb background,
                                 std::string& problem) {
  const media::Picture* picture = pictures_.Get(
      widget.path,
      FitRequestFor(widget.width, widget.height, widget.fit, background, widget.resampling),
      problem);
  // Without a picture the box keeps what was drawn under it.
  if (picture) canvas.Paste(*picture, widget.x, widget.y);
}

}  // namespace show
