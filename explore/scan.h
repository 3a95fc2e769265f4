// Exponents over a line and over a plane of parameters, on all cores, and a
// plane spread over machines in shards that merge into the same picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "explore/lyapunov.h"

namespace vt::explore {

// P values of a float message from FROM to TO, both ends included.
struct SweepTask {
    std::string selector;
    double from = 0, to = 0;
    int points = 0;
    // The points computed: first to last - 1 (last -1: to the end), so that
    // parts of one sweep, each run anywhere, join into the whole.
    int first = 0, last = -1;
    double at(int k) const { return points < 2 ? from : from + (to - from) * k / (points - 1); }
    int end() const { return last < 0 ? points : last; }
};
struct SweepPoint {
    double value;
    Result result;
};
bool sweep(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const Options& options,
           const SweepTask& task, int threads, std::vector<SweepPoint>& out, std::string& error);
// The curve of a sweep with the zero line: PNG, SVG or PDF by the file's extension.
bool write_sweep(const std::string& file, const std::string& title, const SweepTask& task,
                 const std::vector<SweepPoint>& points, std::string& error);
// "value,exponent,error" and a line per point; a blow-up has the exponent
// nan, a collapse onto the shadow -inf.
std::string sweep_csv(const std::vector<SweepPoint>& points);

// Two float messages over a plane: the first along x (left to right), the
// second along y (bottom to top), sampled at the pixel centres. With a
// sequence such as "AB", bang k is preceded by the first message with the x
// value (A) or the second with the y value (B), letter by letter, over and
// over; without one both are sent once.
struct PlaneTask {
    std::string x_selector, y_selector;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int width = 0, height = 0;
    std::string sequence;
    double x_at(int i) const { return x0 + (x1 - x0) * (i + 0.5) / width; }
    double y_at(int j) const { return y1 - (y1 - y0) * (j + 0.5) / height; }
};

// The rows of shard `index` of `count`: [first, last).
void shard_rows(int height, int index, int count, int& first, int& last);

// The exponent of every pixel in the rows of one shard, row by row, per step
// (per unit of time for a class with a time step); NaN for a blow-up, -inf
// for a collapse.
bool plane(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const Options& options,
           const PlaneTask& task, int shard, int shards, int threads, std::vector<double>& out,
           std::string& error);

// The colours of a plane (opaque ARGB): negative exponents from black (0) to
// gold (-2 and below), positive from black to light blue (1 and above),
// blow-ups grey.
std::vector<std::uint32_t> plane_colours(const std::vector<double>& exponents);
// A plane as a picture of one pixel per exponent: PNG, SVG or PDF by the
// file's extension.
bool write_plane(const std::string& file, int width, int height, const std::vector<double>& exponents,
                 std::string& error);
// The same inside axes of the two messages and their ranges, one pixel per
// exponent still, under a title line that names the class and the colours.
bool write_plane(const std::string& file, const PlaneTask& task, const std::string& cls,
                 const std::vector<double>& exponents, std::string& error);
// The plane and the class a shard's command line names.
bool plane_of_command(const std::string& command, PlaneTask& task, std::string& cls);

// A shard file: a text header naming the command (everything that decides
// the pixels), the shard, the picture's size and the rows it holds, then
// those rows' exponents as little-endian IEEE doubles. The header is at most
// max_shard_header bytes, the size at most max_side a side, and the count of
// shards at most the rows.
constexpr std::size_t max_shard_header = 1 << 20;
struct Shard {
    std::string command;
    int index = 0, count = 1, width = 0, height = 0, first = 0, last = 0;
    std::vector<double> values;
    std::uint64_t offset = 0;  // where the values start in the file
};
// The command line a shard names: everything that decides its pixels (the
// setup's messages and exact values, the options' fixed values, steps,
// transient, the plane, its size and sequence, the class and its
// arguments), as `vt lyapunov` takes it, each word quoted as a shell would
// need it. Shards merge only when it is the same.
std::string shard_command(const Setup& setup, const Options& options, const PlaneTask& task);
// Both return false with the reason; io is set for a read or write error.
// The writer follows the rules of files/output.h. The reader checks the
// header against the file's length before it allocates anything; with
// values off it reads the header alone.
bool write_shard(const std::string& file, const Shard& s, std::string& error, bool& io);
bool read_shard(const std::string& file, Shard& s, std::string& error, bool& io, bool values = true);
// Joins the shard files of one command, each index from 0 to count - 1 once,
// into the whole plane, read straight into its rows; refuses anything else.
// command: the command line they share.
bool merge_shards(const std::vector<std::string>& files, std::vector<double>& values, int& width, int& height,
                  std::string& command, std::string& error, bool& io);

}  // namespace vt::explore
