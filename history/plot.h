// The picture of a site's history, drawn by gnuplot: the clocks' offsets
// before each setting, their rates call by call with the site's rate and
// spread, and for a site that feeds chrony its frequency over time and the
// calls' samples. gnuplot gets the whole script, data included, on its
// standard input, and writes the picture to its standard output, which is a
// new file beside the one named, renamed over it once complete.
#ifndef CHRONEX_HISTORY_PLOT_H_
#define CHRONEX_HISTORY_PLOT_H_

#include <optional>
#include <string>

#include "common/result.h"
#include "history/site_history.h"

namespace chronex {

enum class PictureFormat { kPng, kSvg };

// The format a file's name asks for: ".png" or ".svg", in either case; none
// for another.
[[nodiscard]] std::optional<PictureFormat> picture_format(const std::string& path);

// gnuplot's script for the picture of `history`.
[[nodiscard]] std::string gnuplot_script(const SiteHistory& history, PictureFormat format);

// The program that draws it, found on PATH.
inline constexpr char kPlotter[] = "gnuplot";

// Draws the picture into `path`. Fails with the reason when gnuplot is
// missing or fails, or the file cannot be written; `path` is then as it was.
[[nodiscard]] Status draw_picture(const SiteHistory& history, const std::string& path);

}  // namespace chronex

#endif  // CHRONEX_HISTORY_PLOT_H_
