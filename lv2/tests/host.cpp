/*
 * A small LV2 host for tests, built on lilv: World loads a bundle and maps URIs to numbers, and
 * Plugin runs one instance with port buffers of its own. The constructor instantiates, connects
 * and activates; a test then sets values through control and cv and calls run. Jobs the plug-in
 * schedules wait in a queue until the block is done, and its log lines gather until take_log.
 * State goes through lilv in save, restore and preset, or straight to the plug-in's interface in
 * restore_raw. A Plugin holds pointers that belong to its World, so the World must outlive it.
 */
#include "host.h"

#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vt::lv2test {

// Hooks that Quiet calls around work of the host's own, as opposed to the plug-in's run; while
// null they are skipped.
void (*host_enter)() = nullptr;
void (*host_leave)() = nullptr;

namespace {

// Calls host_enter when made and host_leave when it goes out of scope, so the two stay paired on
// every way out of a block.
struct Quiet {
    Quiet() {
        if (host_enter) host_enter();
    }
    ~Quiet() {
        if (host_leave) host_leave();
    }
};

// The caller owns the node and frees it with lilv_node_free.
LilvNode* uri_node(const World& w, const std::string& uri) { return lilv_new_uri(w.lilv(), uri.c_str()); }

}  // namespace

// Both map structs keep this as their handle, so the World has to stay at one address while a
// plug-in uses them.
World::World(const std::string& bundle) : world_(lilv_world_new()) {
    map_ = {this, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<World*>(h)->urid(uri); }};
    unmap_ = {this, [](LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<World*>(h)->uri_of(id); }};
    lilv_world_load_specifications(world_);
    lilv_world_load_plugin_classes(world_);
    std::string dir = bundle;
    // lilv takes a bundle's URI with a slash at its end, so one is added where the path has none.
    if (dir.empty() || dir.back() != '/') dir += '/';
    LilvNode* b = lilv_new_file_uri(world_, nullptr, dir.c_str());
    lilv_world_load_bundle(world_, b);
    lilv_node_free(b);
}

World::~World() { lilv_world_free(world_); }

// The result belongs to the world and is not freed by the caller; it is null when the bundle has
// no such plug-in.
const LilvPlugin* World::plugin(const std::string& uri) const {
    LilvNode* n = uri_node(*this, uri);
    const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), n);
    lilv_node_free(n);
    return p;
}

std::vector<std::string> World::plugin_uris() const {
    std::vector<std::string> out;
    const LilvPlugins* all = lilv_world_get_all_plugins(world_);
    LILV_FOREACH (plugins, i, all)
        out.emplace_back(lilv_node_as_uri(lilv_plugin_get_uri(lilv_plugins_get(all, i))));
    return out;
}

// Pairs of each preset's URI and label; the label is empty when the preset has none, and the list
// is empty for an unknown plug-in.
std::vector<std::pair<std::string, std::string>> World::presets(const std::string& uri) const {
    std::vector<std::pair<std::string, std::string>> out;
    const LilvPlugin* p = plugin(uri);
    if (!p) return out;
    LilvNode* preset_class = lilv_new_uri(world_, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(world_, LILV_NS_RDFS "label");
    LilvNodes* presets = lilv_plugin_get_related(p, preset_class);
    LILV_FOREACH (nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        // The label may stand in the preset's own file, which lilv reads only when asked, so this
        // comes before the lookup.
        lilv_world_load_resource(world_, preset);
        LilvNode* l = lilv_world_get(world_, preset, label, nullptr);
        out.emplace_back(lilv_node_as_uri(preset), l ? lilv_node_as_string(l) : "");
        lilv_node_free(l);
    }
    lilv_nodes_free(presets);
    lilv_node_free(label);
    lilv_node_free(preset_class);
    return out;
}

// Numbers run from 1 in order of first use, as 0 is no valid URID in LV2. A URI seen before keeps
// its number, since emplace then adds nothing: the first two URIs get 1 and 2, and asking for the
// first again gives 1.
LV2_URID World::urid(const std::string& uri) {
    auto [at, added] = ids_.emplace(uri, static_cast<LV2_URID>(uris_.size() + 1));
    if (added) uris_.push_back(uri);
    return at->second;
}

const char* World::uri_of(LV2_URID id) const {
    return id >= 1 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr;
}

// Without the plug-in or an instance the constructor returns early and instance_ stays null, which
// the destructor checks.
Plugin::Plugin(World& world, const std::string& uri, double rate, Features f)
    : world_(world), plugin_(world.plugin(uri)) {
    if (!plugin_) return;
    const uint32_t n = lilv_plugin_get_num_ports(plugin_);
    LilvNode* control = lilv_new_uri(world.lilv(), LV2_CORE__ControlPort);
    LilvNode* cv = lilv_new_uri(world.lilv(), LV2_CORE__CVPort);
    LilvNode* audio = lilv_new_uri(world.lilv(), LV2_CORE__AudioPort);
    LilvNode* output = lilv_new_uri(world.lilv(), LV2_CORE__OutputPort);
    // Sized once here and not resized later, because the instance is given pointers to these
    // elements.
    values_.assign(n, 0.0f);
    cv_.resize(n);
    std::vector<float> defaults(n, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < n; ++i) {
        const LilvPort* p = lilv_plugin_get_port_by_index(plugin_, i);
        Type t = Type::other;
        if (lilv_port_is_a(plugin_, p, control)) t = Type::control;
        if (lilv_port_is_a(plugin_, p, cv)) t = Type::cv;
        // Only audio outputs are gathered; an audio input stays Type::other and is not connected
        // here. outputs_ holds port indices in port order, and out_[j] is the buffer of the port
        // outputs_[j].
        if (lilv_port_is_a(plugin_, p, audio) && lilv_port_is_a(plugin_, p, output)) {
            t = Type::audio_out;
            outputs_.push_back(static_cast<int>(i));
        }
        kinds_.push_back(t);
        values_[i] = defaults[i];
    }
    lilv_node_free(control);
    lilv_node_free(cv);
    lilv_node_free(audio);
    lilv_node_free(output);
    out_.assign(outputs_.size(), std::vector<float>(max_block, 0.0f));

    schedule_ = {this, schedule};
    log_feature_ = {this, log_printf, log_vprintf};
    // k counts the features in use, so the list has no gaps when log or worker is off. With the
    // worker alone the list is map, schedule, null. The same list goes to the state calls later.
    int k = 0;
    features_[k] = {LV2_URID__map, world.map()};
    feature_list_[k] = &features_[k];
    ++k;
    if (f.log) {
        features_[k] = {LV2_LOG__log, &log_feature_};
        feature_list_[k] = &features_[k];
        ++k;
    }
    if (f.worker) {
        features_[k] = {LV2_WORKER__schedule, &schedule_};
        feature_list_[k] = &features_[k];
        ++k;
    }
    feature_list_[k] = nullptr;
    instance_ = lilv_plugin_instantiate(plugin_, rate, feature_list_);
    if (!instance_) return;
    for (uint32_t i = 0; i < n; ++i) {
        // CV inputs are left unconnected here, so a test can run the plug-in without them; cv or
        // share connects them.
        if (kinds_[i] == Type::control) lilv_instance_connect_port(instance_, i, &values_[i]);
    }
    for (std::size_t j = 0; j < outputs_.size(); ++j)
        lilv_instance_connect_port(instance_, static_cast<uint32_t>(outputs_[j]), out_[j].data());
    // Without the worker feature worker_ is not set from the plug-in, and run has no jobs to carry
    // out.
    if (f.worker) worker_ = lilv_instance_get_extension_data(instance_, LV2_WORKER__interface);
    lilv_instance_activate(instance_);
}

Plugin::~Plugin() {
    if (!instance_) return;
    lilv_instance_deactivate(instance_);
    lilv_instance_free(instance_);
}

// The port's index, or -1 when the plug-in or the symbol is not found; the callers below test for
// it before they index.
int Plugin::port(const std::string& symbol) const {
    if (!plugin_) return -1;
    LilvNode* s = lilv_new_string(world_.lilv(), symbol.c_str());
    const LilvPort* p = lilv_plugin_get_port_by_symbol(plugin_, s);
    lilv_node_free(s);
    return p ? static_cast<int>(lilv_port_get_index(plugin_, p)) : -1;
}

std::string Plugin::symbol(int port) const {
    const LilvPort* p = lilv_plugin_get_port_by_index(plugin_, static_cast<uint32_t>(port));
    return p ? lilv_node_as_string(lilv_port_get_symbol(plugin_, p)) : "";
}

// The reference is to the very float the instance is connected to, so a value written through it
// is what the next run sees. A wrong symbol ends the process.
float& Plugin::control(const std::string& symbol) {
    const int p = port(symbol);
    if (p < 0 || kinds_[static_cast<std::size_t>(p)] != Type::control) {
        std::fprintf(stderr, "lv2 test host: no control %s\n", symbol.c_str());
        std::abort();
    }
    return values_[static_cast<std::size_t>(p)];
}

float* Plugin::cv(const std::string& symbol) {
    const int p = port(symbol);
    if (p < 0 || kinds_[static_cast<std::size_t>(p)] != Type::cv) {
        std::fprintf(stderr, "lv2 test host: no CV input %s\n", symbol.c_str());
        std::abort();
    }
    std::vector<float>& b = cv_[static_cast<std::size_t>(p)];
    // The first call makes a silent buffer of max_block samples and connects it; later calls give
    // the same buffer and keep what the test wrote there.
    if (b.empty()) {
        b.assign(max_block, 0.0f);
        lilv_instance_connect_port(instance_, static_cast<uint32_t>(p), b.data());
    }
    return b.data();
}

// Connects an input to the buffer of output j, so that the plug-in reads and writes the same
// memory in one block, as LV2 hosts may do. j counts the audio outputs, not the ports.
float* Plugin::share(const std::string& symbol, int j) {
    float* b = out_[static_cast<std::size_t>(j)].data();
    lilv_instance_connect_port(instance_, static_cast<uint32_t>(port(symbol)), b);
    return b;
}

// Called for what cv does on the way: each CV input gets its buffer and connection.
void Plugin::connect_all_cv() {
    for (int p = 0; p < ports(); ++p)
        if (type(p) == Type::cv) cv(symbol(p));
}

// n must not exceed max_block, the length of the buffers.
void Plugin::run(int n) {
    lilv_instance_run(instance_, static_cast<uint32_t>(n));
    // The worker's thread, after the block.
    Quiet quiet;
    // Jobs run in the order they were scheduled, on the calling thread. The respond function is
    // null, so a job cannot send an answer back through it.
    const auto* w = static_cast<const LV2_Worker_Interface*>(worker_);
    for (int k = 0; w && k < job_count_; ++k)
        w->work(lilv_instance_get_handle(instance_), nullptr, nullptr, jobs_[k].size, jobs_[k].data);
    job_count_ = 0;
}

// The data is copied, since the plug-in's own copy need not last beyond this call. A 65th job
// before the queue is emptied, or data larger than a slot, is refused with
// LV2_WORKER_ERR_NO_SPACE.
LV2_Worker_Status Plugin::schedule(LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
    Plugin& p = *static_cast<Plugin*>(h);
    if (p.job_count_ == 64 || size > sizeof(Job::data)) return LV2_WORKER_ERR_NO_SPACE;
    Job& j = p.jobs_[p.job_count_++];
    j.size = size;
    std::memcpy(j.data, data, size);
    return LV2_WORKER_SUCCESS;
}

int Plugin::log_vprintf(LV2_Log_Handle h, LV2_URID type, const char* fmt, va_list ap) {
    // Made first so that it goes last, after the strings below have freed their memory.
    Quiet quiet;
    Plugin& p = *static_cast<Plugin*>(h);
    char line[1024];
    const int n = std::vsnprintf(line, sizeof line, fmt, ap);
    std::string kind = p.world_.uri_of(type) ? p.world_.uri_of(type) : "?";
    // Keeps what follows the last '#', so a type ending in "log#Error" gives "error". Without a
    // '#' rfind gives npos, npos + 1 is 0, and the whole text stays.
    kind = kind.substr(kind.rfind('#') + 1);
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    p.log_.push_back(kind + ": " + text);
    // The full length as vsnprintf counts it, even where the stored line was cut to 1023
    // characters.
    return n;
}

int Plugin::log_printf(LV2_Log_Handle h, LV2_URID type, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = log_vprintf(h, type, fmt, ap);
    va_end(ap);
    return n;
}

// Hands over the lines and leaves the log empty, so each call gives only what came since the last
// one.
std::vector<std::string> Plugin::take_log() {
    std::vector<std::string> out;
    out.swap(log_);
    return out;
}

namespace {

// What set_value needs, passed through lilv's untyped user pointer.
struct Setter {
    Plugin* plugin;
    LV2_URID float_type;
};

// Skips a value that is not a float for a known control port. The test of the port comes first
// because control would abort on a wrong one.
void set_value(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
    const Setter& s = *static_cast<Setter*>(self);
    const int port = s.plugin->port(symbol);
    if (port < 0 || s.plugin->type(port) != Plugin::Type::control || size != sizeof(float) || type != s.float_type)
        return;
    std::memcpy(&s.plugin->control(port), value, sizeof(float));
}

}  // namespace

// The instance's state and its control values as lilv writes them, or an empty string when lilv
// makes no state.
std::string Plugin::save() {
    struct Getter {
        Plugin* plugin;
        LV2_URID float_type;
    } g{this, world_.urid(LV2_ATOM__Float)};
    LilvState* s = lilv_state_new_from_instance(
        plugin_, instance_, world_.map(), nullptr, nullptr, nullptr, nullptr,
        [](const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void* {
            Getter& g = *static_cast<Getter*>(self);
            const int port = g.plugin->port(symbol);
            // Null tells lilv that there is no value for this port; the check also keeps control
            // from aborting.
            if (port < 0 || g.plugin->type(port) != Plugin::Type::control) return nullptr;
            *size = sizeof(float);
            *type = g.float_type;
            return &g.plugin->control(port);
        },
        &g, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, feature_list_);
    if (!s) return "";
    char* text = lilv_state_to_string(world_.lilv(), world_.map(), world_.unmap(), s, "urn:vt:test:saved", nullptr);
    std::string out = text ? text : "";
    // lilv allocated the text, so lilv_free releases it once it is copied.
    lilv_free(text);
    lilv_state_free(s);
    return out;
}

// lilv gives the saved properties to the instance and each port value to set_value. The caller
// keeps the state and frees it.
void Plugin::apply_state(const LilvState* s) {
    Setter setter{this, world_.urid(LV2_ATOM__Float)};
    lilv_state_restore(s, instance_, set_value, &setter, 0, feature_list_);
}

// True means that lilv could read the text, not that the plug-in accepted what it held.
bool Plugin::restore(const std::string& text) {
    LilvState* s = lilv_state_new_from_string(world_.lilv(), world_.map(), text.c_str());
    if (!s) return false;
    apply_state(s);
    lilv_state_free(s);
    return true;
}

bool Plugin::preset(const std::string& uri) {
    LilvNode* n = uri_node(world_, uri);
    // The preset's data must be in the world before a state can be made from it.
    lilv_world_load_resource(world_.lilv(), n);
    LilvState* s = lilv_state_new_from_world(world_.lilv(), world_.map(), n);
    lilv_node_free(n);
    if (!s) return false;
    apply_state(s);
    lilv_state_free(s);
    return true;
}

// Calls the plug-in's restore without lilv's state in between, so a test can hand it any text
// under any type. Gives the plug-in's own status, or -1 when it has no state interface; an empty
// type stands for an atom string.
int Plugin::restore_raw(const std::string& text, const std::string& type) {
    const auto* iface =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
    if (!iface) return -1;
    struct Store {
        World* world;
        const std::string* text;
        LV2_URID type;
    } store{&world_, &text, world_.urid(type.empty() ? LV2_ATOM__String : type)};
    // Captures nothing, so that it converts to the plain function pointer LV2 asks for; the text
    // and type come through the handle. Only the one key has a value, and its size counts the
    // closing null: "end" has size 4.
    auto retrieve = [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
        const Store& s = *static_cast<Store*>(h);
        if (key != s.world->urid("urn:vt:state")) return nullptr;
        *size = s.text->size() + 1;
        *type = s.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return s.text->c_str();
    };
    return iface->restore(lilv_instance_get_handle(instance_), retrieve, &store, 0, feature_list_);
}

}  // namespace vt::lv2test
