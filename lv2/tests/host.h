// A small LV2 host on liblilv for the tests and the benchmark: the bundle
// loaded alone, a URID map, the log (lines kept) and a worker whose jobs
// run after each run() call, as a host's other thread would run them.
// Nothing it does between instantiation and cleanup allocates but lilv's
// state functions, which real-time hosts call outside run() too.
#pragma once

#include <lilv/lilv.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vt::lv2test {

class World {
public:
    explicit World(const std::string& bundle);  // the bundle's folder, ending in vt.lv2
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    LilvWorld* lilv() const { return world_; }
    const LilvPlugin* plugin(const std::string& uri) const;
    std::vector<std::string> plugin_uris() const;
    // The presets of a plug-in: URI and label.
    std::vector<std::pair<std::string, std::string>> presets(const std::string& uri) const;

    LV2_URID urid(const std::string& uri);
    const char* uri_of(LV2_URID id) const;
    LV2_URID_Map* map() { return &map_; }
    LV2_URID_Unmap* unmap() { return &unmap_; }

private:
    LilvWorld* world_;
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
};

// What the host offers a plug-in.
struct Features {
    bool worker = true;
    bool log = true;
};

class Plugin {
public:
    Plugin(World& world, const std::string& uri, double rate = 48000, Features f = {});
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool ok() const { return instance_ != nullptr; }
    int port(const std::string& symbol) const;  // its index, -1 for none
    std::string symbol(int port) const;
    int ports() const { return static_cast<int>(kinds_.size()); }
    enum class Type { control, cv, audio_out, other };
    Type type(int port) const { return kinds_[static_cast<std::size_t>(port)]; }
    int outputs() const { return static_cast<int>(outputs_.size()); }
    int output_port(int j) const { return outputs_[static_cast<std::size_t>(j)]; }

    // A control input's value, read by the next run().
    float& control(const std::string& symbol);
    float& control(int port) { return values_[static_cast<std::size_t>(port)]; }
    // A CV input's buffer, as long as the longest block; connected once asked for.
    float* cv(const std::string& symbol);
    // Connects every CV input (as a host that connects all ports does).
    void connect_all_cv();
    // Connects a CV input to output j's buffer, as a host that processes in place may.
    float* share(const std::string& cv_symbol, int j);
    // Runs n samples (at most the block length) into the output buffers.
    void run(int n);
    const float* output(int j) const { return out_[static_cast<std::size_t>(j)].data(); }
    static constexpr int max_block = 4096;

    // What the plug-in logged, "warning: ..." one line each, and clears it.
    std::vector<std::string> take_log();

    // The state as a host saves it with the song (lilv's Turtle text), and
    // restored from that text; a preset by its URI. False when lilv has none.
    std::string save();
    bool restore(const std::string& text);
    bool preset(const std::string& uri);
    // The plug-in's own restore() with a state property of that text and type
    // (atom:String when empty): its status.
    int restore_raw(const std::string& text, const std::string& type = "");

    LilvInstance* instance() const { return instance_; }

private:
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle, uint32_t size, const void* data);
    static int log_printf(LV2_Log_Handle, LV2_URID type, const char* fmt, ...);
    static int log_vprintf(LV2_Log_Handle, LV2_URID type, const char* fmt, va_list ap);
    void apply_state(const LilvState* s);

    World& world_;
    const LilvPlugin* plugin_;
    LilvInstance* instance_ = nullptr;
    std::vector<Type> kinds_;
    std::vector<float> values_;
    std::vector<std::vector<float>> cv_;
    std::vector<int> outputs_;
    std::vector<std::vector<float>> out_;
    const void* worker_ = nullptr;  // the plug-in's LV2_Worker_Interface
    // Worker jobs, kept in place: schedule_work() allocates nothing.
    struct Job {
        uint32_t size;
        unsigned char data[64];
    };
    Job jobs_[64];
    int job_count_ = 0;
    std::vector<std::string> log_;
    LV2_Worker_Schedule schedule_{};
    LV2_Log_Log log_feature_{};
    LV2_Feature features_[3];
    const LV2_Feature* feature_list_[4] = {};
};

// Hooks the test may set around what the host does itself (its log, its
// worker's jobs), so that an allocation count leaves them out; they nest.
extern void (*host_enter)();
extern void (*host_leave)();

}  // namespace vt::lv2test
