// Draws a dashboard page: its background, then each widget in the order of the configuration,
// over the values of one frame.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "show/config.h"
#include "show/font.h"
#include "show/graph_history.h"
#include "show/picture_cache.h"

namespace show {

// The number a widget shows this frame: its fixed number, its arithmetic, or the first of its
// values that the system gives as a number; nothing when there is none.
std::optional<double> ResolveNumber(const ValueSource& source, const Values& values,
                                    const Repeat* repeat = nullptr);

class DashboardPainter {
 public:
  // The page drawn at width x height. A picture it cannot show (a missing image file) is left
  // out, and `problem` says why; it is empty when everything was drawn.
  media::Picture Paint(const Page& page, std::size_t pageIndex, const Values& values,
                       const GraphHistory& history, int width, int height, std::string& problem);

  Font& TextFont() { return font_; }
  PictureCache& Pictures() { return pictures_; }

 private:
  // One widget (or one cell of a repeated one) with the graph points it shows.
  void DrawWidget(Canvas& canvas, const Widget& widget, const Values& values, const Repeat* repeat,
                  const std::vector<std::optional<double>>& points, media::Rgb background,
                  std::string& problem);
  void DrawText(Canvas& canvas, const Widget& widget, const Values& values, const Repeat* repeat);
  void DrawRect(Canvas& canvas, const Widget& widget);
  void DrawBar(Canvas& canvas, const Widget& widget, std::optional<double> value);
  void DrawGauge(Canvas& canvas, const Widget& widget, std::optional<double> value);
  void DrawGraph(Canvas& canvas, const Widget& widget,
                 const std::vector<std::optional<double>>& points);
  void DrawImage(Canvas& canvas, const Widget& widget, media::Rgb background, std::string& problem);
  // The em dash a bar or gauge shows in place of a value the system cannot give.
  void DrawMissing(Canvas& canvas, const Widget& widget);

  Font font_;
  PictureCache pictures_;
};

}  // namespace show
