/*
 * Builds the level report as one HTML text with its style and charts inline, so the page needs no
 * other file. LevelReportPage writes the head, the heading and a note on the players, then appends
 * Table and Charts, which both read the same list of level figures. The small helpers below carry
 * the shared parts: Cell escapes and wraps a table cell, while Line and Chart supply the series
 * and axes from which the charts are put together. Nothing is written to disk here; the caller
 * gets the string.
 */
#include "tools/report_page.h"

#include <functional>

#include "tools/html_text.h"
#include "tools/report_table.h"
#include "tools/run_statistics.h"
#include "tools/svg_chart.h"

namespace brimtol {

namespace {

// Indexed together with kReportPlayers, so a player added there needs a colour here at the same
// position.
constexpr const char* kPlayerColours[] = {"#2f6fdb", "#22a06b", "#e8590c"};

constexpr const char* kStyle =
    R"(body{font-family:sans-serif;margin:24px;color:#222;max-width:1260px}
table{border-collapse:collapse;font-size:13px;margin:12px 0}
th,td{border:1px solid #ccc;padding:3px 7px;text-align:right}
th{background:#f1f3f5}td:first-child{text-align:left}
.charts{display:flex;flex-wrap:wrap;gap:12px}
.charts svg{border:1px solid #ddd;background:#fff}
p.note{font-size:13px;color:#555;max-width:900px})";

// One series through every sampled level.
SvgChart::Series Line(std::string name, std::string colour, const std::vector<LevelFigures>& levels,
                      const std::function<double(const LevelFigures&)>& value) {
    SvgChart::Series series{std::move(name), std::move(colour), {}};
    for (const LevelFigures& level : levels) {
        // The point sits at the level's number, not at its place in the list, so gaps between
        // sampled levels stay visible. A NaN figure, as for a level nobody won, is passed on as it
        // is.
        series.points.push_back({static_cast<double>(level.sample.level), value(level)});
    }
    return series;
}

SvgChart Chart(std::string title, std::string yLabel) {
    SvgChart chart(std::move(title), "level", std::move(yLabel));
    // Levels are whole numbers, so steps below 1 on the axis would mark levels that do not exist.
    chart.SetXStepAtLeast(1.0);
    return chart;
}

// A chart with one line per player of `figure`.
SvgChart PlayersChart(std::string title, std::string yLabel,
                      const std::vector<LevelFigures>& levels,
                      double LevelFigures::PerPlayer::*figure) {
    // The member pointer picks which per-player figure is drawn, so the same code serves both wins
    // and seconds.
    SvgChart chart = Chart(std::move(title), std::move(yLabel));
    for (std::size_t p = 0; p < kReportPlayers.size(); ++p) {
        // The lambda holds p by reference, which works because Line calls it for every level
        // before returning and does not keep it.
        chart.Add(Line(kReportPlayers[p], kPlayerColours[p], levels,
                       [&](const LevelFigures& level) { return level.players[p].*figure; }));
    }
    return chart;
}

// Only the text is escaped; the tag goes in as given and must be a plain element name. Text that
// already holds entities would show them literally.
std::string Cell(const std::string& text, const char* tag = "td") {
    return std::string("<") + tag + ">" + EscapeHtml(text) + "</" + tag + ">";
}

std::string Table(const std::vector<LevelFigures>& levels) {
    // The first header row spans 13 columns: five single ones reaching down both rows, and groups
    // of 3, 3 and 2. Each body row must supply 13 cells in the same order. The header is written
    // as raw markup because Cell would escape its degree entity.
    std::string html =
        "<table>\n<tr><th rowspan=\"2\">entry</th><th rowspan=\"2\">level</th>"
        "<th colspan=\"3\">won %</th><th colspan=\"3\">seconds to finish, "
        "mean / p90</th><th rowspan=\"2\">rings</th><th rowspan=\"2\">deadly "
        "share %</th><th colspan=\"2\">turn speed, &#176;/s</th><th rowspan=\"2\">replay "
        "bytes, median / largest</th></tr>\n<tr>";
    // Fills the second header row under the groups: the player names once for wins and once for
    // seconds, then the two speed columns, 8 cells in all.
    for (int group = 0; group < 2; ++group) {
        for (const char* player : kReportPlayers) {
            html += Cell(player, "th");
        }
    }
    html += Cell("range", "th") + Cell("measured", "th") + "</tr>\n";
    for (const LevelFigures& level : levels) {
        html += "<tr>" + Cell(EntryLevels(level)) + Cell(std::to_string(level.sample.level));
        for (const auto& player : level.players) {
            html += Cell(Figure(player.winPercent, 0));
        }
        for (const auto& player : level.players) {
            html += Cell(Figure(player.meanSeconds, 1) + " / " + Figure(player.p90Seconds, 1));
        }
        html += Cell(Figure(level.rings, 1)) + Cell(Figure(level.deadlyPercent, 1)) +
                Cell(Figure(level.rangeTurnSpeed, 0)) + Cell(Figure(level.measuredTurnSpeed, 1)) +
                Cell(ReplayBytes(level)) + "</tr>\n";
    }
    return html + "</table>\n";
}

std::string Charts(const std::vector<LevelFigures>& levels) {
    SvgChart won = PlayersChart("Runs won", "won %", levels, &LevelFigures::PerPlayer::winPercent);
    // Fixes the top of the percentage axis at 100, whatever the best result was.
    won.SetYTop(100.0);
    SvgChart seconds = PlayersChart("Seconds to finish (mean of the runs won)", "seconds", levels,
                                    &LevelFigures::PerPlayer::meanSeconds);
    SvgChart rings = Chart("Rings in the tower", "rings");
    rings.Add(Line("rings", "#7048e8", levels, [](const auto& l) { return l.rings; }));
    SvgChart deadly = Chart("Deadly share of the parts", "deadly %");
    deadly.Add(
        Line("deadly share", "#c92a2a", levels, [](const auto& l) { return l.deadlyPercent; }));
    SvgChart turn = Chart("Turn speed of the pillar", "degrees per second");
    turn.Add(
        Line("middle of range", "#868e96", levels, [](const auto& l) { return l.rangeTurnSpeed; }));
    turn.Add(
        Line("measured", "#1098ad", levels, [](const auto& l) { return l.measuredTurnSpeed; }));
    std::string html = "<div class=\"charts\">\n";
    // The list holds pointers because an initializer list of charts would copy each one; its order
    // is the order on the page.
    for (const SvgChart* chart : {&won, &seconds, &rings, &deadly, &turn}) {
        html += chart->Svg();
    }
    return html + "</div>\n";
}

}  // namespace

std::string LevelReportPage(const ReportHeading& heading, const std::vector<LevelFigures>& levels) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Brimtol level report</title>\n<style>\n";
    html += kStyle;
    // The levels text can be a file path given by the user, so the whole sentence is escaped
    // before it enters the markup.
    html += "\n</style>\n</head>\n<body>\n<h1>Brimtol level report</h1>\n<p>" +
            EscapeHtml("Levels of " + heading.levels + "; " + std::to_string(heading.seeds) +
                       " runs per player and level from seed " + std::to_string(heading.seed) +
                       "; brimtol " + heading.version + ".") +
            "</p>\n";
    // The timings in this note are fixed text, not read from the players, so they have to be
    // edited by hand when a player's behaviour changes. It contains its own tags and entities and
    // is therefore added without escaping.
    html +=
        "<p class=\"note\">Players: <b>bot</b> holds while the slice it will land on is safe; "
        "<b>careful</b> taps short holds (0.1&#8211;0.3 s) with pauses (0.4&#8211;1.0 s); "
        "<b>eager</b> holds long (0.6&#8211;1.6 s) with short breaks (0.15&#8211;0.4 s). The "
        "scripted players never look at the tower. Seconds count the runs won only; a dash "
        "means no run was won. Deadly share: deadly parts of all parts of the level's rings. "
        "Turn speed: the middle of the entry's range, and the pillar's mean speed measured "
        "over all the level's play.</p>\n";
    html += Table(levels);
    html += Charts(levels);
    return html + "</body>\n</html>\n";
}

}  // namespace brimtol
