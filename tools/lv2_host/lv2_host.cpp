/*
 * Hosts an LV2 plug-in through lilv. CLv2World loads the bundles and owns the URI numbering its
 * instances share. CLv2Instance::create connects the control and atom ports to buffers the
 * instance owns; each run then fills the event buffer, connects the caller's audio buffers and
 * calls the plug-in. State travels two ways: save and restore talk to the plug-in's state
 * interface directly, while stateText, restoreText and applyPreset go through lilv and carry port
 * values too. Work scheduled during a threaded restore waits until runWorker carries it out. The
 * world must outlive its instances.
 */
#include "tools/lv2_host/lv2_host.h"

#include <algorithm>
#include <cstring>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

CUridMap::CUridMap() {
    // Both feature structs carry this object's address, and the captureless lambdas get back to it
    // through the handle. The map must therefore stay at one address while a plug-in holds either
    // struct.
    mapFeature.handle = this;
    mapFeature.map = [](LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<CUridMap*>(handle)->map(uri);
    };
    unmapData.handle = this;
    unmapData.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        return static_cast<CUridMap*>(handle)->unmap(urid);
    };
}

// Numbers are handed out in order of first use and never change, because uris only grows. The
// first URI gets 1 and the second 2; asking for the first again finds it at index 0 and returns 1.
// Zero stays free, as LV2 reserves it for "no URID".
LV2_URID CUridMap::map(const char* uri) {
    for (size_t n = 0; n < uris.size(); ++n)
        if (uris[n] == uri)
            return static_cast<LV2_URID>(n + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
}

// Gives null for 0 and for numbers not handed out yet; restore relies on that for keys it cannot
// name.
const char* CUridMap::unmap(LV2_URID urid) const {
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

CLv2World::CLv2World(const std::string& bundles) : lilvWorld(lilv_world_new()) {
    LilvNode* path = lilv_new_string(lilvWorld, bundles.c_str());
    // The search path has to be set before lilv_world_load_all, which reads it to find the
    // bundles.
    lilv_world_set_option(lilvWorld, LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    lilv_world_load_all(lilvWorld);
}

CLv2World::~CLv2World() {
    lilv_world_free(lilvWorld);
}

// The result belongs to the world and must not be freed or used after it; only the lookup node is
// ours.
const LilvPlugin* CLv2World::plugin(const char* uri) const {
    LilvNode* node = lilv_new_uri(lilvWorld, uri);
    const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(lilvWorld), node);
    lilv_node_free(node);
    return found;
}

std::vector<std::pair<std::string, std::string>>
CLv2World::presets(const LilvPlugin* plugin) const {
    std::vector<std::pair<std::string, std::string>> found;
    LilvNode* presetClass = lilv_new_uri(lilvWorld, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(lilvWorld, LILV_NS_RDFS "label");
    LilvNodes* related = lilv_plugin_get_related(plugin, presetClass);
    LILV_FOREACH(nodes, i, related) {
        const LilvNode* preset = lilv_nodes_get(related, i);
        // A bundle's manifest may only point to the file that describes a preset. Loading the
        // resource brings that data into the world, so that the label can be found and applyPreset
        // can read the preset later.
        lilv_world_load_resource(lilvWorld, preset);
        LilvNode* name = lilv_world_get(lilvWorld, preset, label, nullptr);
        // Both strings are copied, since the nodes behind them are freed below. A preset without a
        // label keeps its place with an empty name.
        found.emplace_back(lilv_node_as_uri(preset), name ? lilv_node_as_string(name) : "");
        lilv_node_free(name);
    }
    lilv_nodes_free(related);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    std::sort(found.begin(), found.end());
    return found;
}

// Sizes controls to one slot per port, whatever the port's kind, so that a port index is also an
// index into controls. The buffers count 8-byte words: 16384 / 8 gives 2048 of them.
CLv2Instance::CLv2Instance(CLv2World& owner, const LilvPlugin* lilvPlugin)
    : world(owner), plugin(lilvPlugin), controls(lilv_plugin_get_num_ports(lilvPlugin), 0.0f),
      eventBuffer(kEventCapacity / 8), notifyBuffer(kEventCapacity / 8) {}

// Builds the instance in steps: options, instantiation, port connections, URIDs, activation. A
// null plugin is answered with null, so the result of CLv2World::plugin can be passed in
// unchecked.
std::unique_ptr<CLv2Instance> CLv2Instance::create(CLv2World& world, const LilvPlugin* plugin,
                                                   double sampleRate, uint32_t maxBlock) {
    if (plugin == nullptr)
        return nullptr;
    // The unique_ptr owns the half-built object, so the early return below also cleans up; the
    // destructor copes with an lilvInstance that is still null.
    std::unique_ptr<CLv2Instance> made(new CLv2Instance(world, plugin));
    CLv2Instance& self = *made;
    CUridMap& urids = world.urids();
    self.rate = static_cast<float>(sampleRate);
    self.blockLengths[0] = 1;
    self.blockLengths[1] = static_cast<int32_t>(maxBlock);
    const LV2_URID intType = urids.map(LV2_ATOM__Int);
    // The options hold the addresses of blockLengths and rate. These are members and not locals so
    // that the values live as long as the instance. The entry with key 0 and a null value ends the
    // list.
    self.options = {{LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength),
                     sizeof(int32_t), intType, &self.blockLengths[0]},
                    {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength),
                     sizeof(int32_t), intType, &self.blockLengths[1]},
                    {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_PARAMETERS__sampleRate), sizeof(float),
                     urids.map(LV2_ATOM__Float), &self.rate},
                    {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature mapFeature = {LV2_URID__map, urids.feature()};
    const LV2_Feature unmapFeature = {LV2_URID__unmap, urids.unmapFeature()};
    const LV2_Feature optionsFeature = {LV2_OPTIONS__options, self.options.data()};
    // This feature has no data: its presence alone promises that block lengths stay within the
    // bounds given in the options. Callers of run and render must therefore keep to maxBlock.
    const LV2_Feature boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[] = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature,
                                     nullptr};
    self.lilvInstance = lilv_plugin_instantiate(plugin, sampleRate, features);
    if (self.lilvInstance == nullptr)
        return nullptr;

    // Control inputs start at their defaults; the atom ports get their buffers here, the audio
    // outputs at each run.
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    LilvNode* controlClass = lilv_new_uri(world.world(), LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri(world.world(), LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri(world.world(), LV2_CORE__InputPort);
    for (uint32_t index = 0; index < ports; ++index) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        if (lilv_port_is_a(plugin, port, controlClass)) {
            // The plug-in keeps the address of this slot and reads it in each run, so writing
            // through control() or setPortValue is enough to change a value. It also means that
            // controls must not be resized after this.
            self.controls[index] = defaults[index];
            lilv_instance_connect_port(self.lilvInstance, index, &self.controls[index]);
        } else if (lilv_port_is_a(plugin, port, atomClass)) {
            // An atom port that is no input is taken as the notify output.
            const bool input = lilv_port_is_a(plugin, port, inputClass);
            lilv_instance_connect_port(self.lilvInstance, index,
                                       input ? self.eventBuffer.data() : self.notifyBuffer.data());
        }
    }
    // The audio outputs, left and right in their order.
    LilvNode* audioClass = lilv_new_uri(world.world(), LV2_CORE__AudioPort);
    int outputs = 0;
    for (uint32_t index = 0; index < ports && outputs < 2; ++index)
        if (lilv_port_is_a(plugin, lilv_plugin_get_port_by_index(plugin, index), audioClass))
            self.audioOutputs[outputs++] = index;
    lilv_node_free(audioClass);
    lilv_node_free(inputClass);
    lilv_node_free(atomClass);
    lilv_node_free(controlClass);
    self.sequenceType = urids.map(LV2_ATOM__Sequence);
    self.chunkType = urids.map(LV2_ATOM__Chunk);
    self.midiType = urids.map(LV2_MIDI__MidiEvent);
    // Activation comes last, after the control and atom ports have their buffers; LV2 requires it
    // before the first run.
    lilv_instance_activate(self.lilvInstance);
    return made;
}

CLv2Instance::~CLv2Instance() {
    // Null here means that instantiation failed, so there is nothing to deactivate. Otherwise
    // deactivation has to come before the free, matching the activation in create.
    if (lilvInstance != nullptr) {
        lilv_instance_deactivate(lilvInstance);
        lilv_instance_free(lilvInstance);
    }
}

void CLv2Instance::runRaw(const std::vector<uint8_t>& sequence, uint32_t frames, float* left,
                          float* right) {
    // Copies the caller's bytes over the start of the event buffer, atom header included, and cuts
    // them at 16384 bytes. Nothing is checked or corrected, so the plug-in sees the sequence as
    // given.
    std::memcpy(eventBuffer.data(), sequence.data(),
                std::min<size_t>(sequence.size(), kEventCapacity));
    runPrepared(frames, left, right);
}

// The notify port gets its capacity as its size, as hosts hand out output sequences.
void CLv2Instance::runPrepared(uint32_t frames, float* left, float* right) {
    auto* notify = reinterpret_cast<LV2_Atom_Sequence*>(notifyBuffer.data());
    // Type and size are set anew for each run, because the plug-in overwrites this header with
    // that of its own output. The size leaves out the 8-byte atom header: 16384 - 8 = 16376.
    notify->atom.type = chunkType;
    notify->atom.size = kEventCapacity - sizeof(LV2_Atom);
    // The caller's buffers may differ from run to run, so the audio ports are connected each time.
    // Both must hold at least the given number of frames.
    lilv_instance_connect_port(lilvInstance, audioOutputs[0], left);
    lilv_instance_connect_port(lilvInstance, audioOutputs[1], right);
    lilv_instance_run(lilvInstance, frames);
}

// Encodes the events as an atom sequence in the event buffer, then runs the block. They are
// written in the order given, and LV2 expects their times not to go backwards.
void CLv2Instance::run(const std::vector<CTimedMidi>& events, uint32_t frames, float* left,
                       float* right) {
    auto* bytes = reinterpret_cast<uint8_t*>(eventBuffer.data());
    auto* head = reinterpret_cast<LV2_Atom_Sequence*>(bytes);
    head->atom.type = sequenceType;
    // The atom size excludes the atom's own header, so an empty sequence has size 8, just the unit
    // and pad fields.
    head->atom.size = sizeof(LV2_Atom_Sequence_Body);
    head->body.unit = 0;
    head->body.pad = 0;
    for (const CTimedMidi& message : events) {
        // The next free byte lies after the header and what has been written so far: 8 + 8 = 16
        // for the first event, 40 for the second.
        const uint32_t at = sizeof(LV2_Atom) + head->atom.size;
        // Room is needed for a 16-byte event header and the 3 MIDI bytes padded to 8. Of a longer
        // list, the first 682 events fit and the rest are dropped.
        if (at + sizeof(LV2_Atom_Event) + 8 > kEventCapacity)
            break;
        auto* event = reinterpret_cast<LV2_Atom_Event*>(bytes + at);
        event->time.frames = message.frame;
        event->body.type = midiType;
        event->body.size = 3;
        auto* midi = reinterpret_cast<uint8_t*>(event + 1);
        midi[0] = message.status;
        midi[1] = message.data1;
        midi[2] = message.data2;
        // Atoms start on 8-byte boundaries, so 16 + 3 = 19 bytes advance the size by 24. The
        // event's own size stays 3, without the padding.
        head->atom.size += lv2_atom_pad_size(sizeof(LV2_Atom_Event) + 3);
    }
    runPrepared(frames, left, right);
}

// Splits the messages over the blocks with one forward pass, so they must be sorted by frame. With
// 1000 frames and a blockSize of 256 the blocks start at 0, 256, 512 and 768, the last being 232
// long; a message at 300 goes into the second as frame 44. Messages at or after the end are not
// sent.
void CLv2Instance::render(const std::vector<CTimedMidi>& messages, long frames, uint32_t blockSize,
                          std::vector<float>& left, std::vector<float>& right) {
    left.assign(static_cast<size_t>(std::max(frames, 0L)), 0.0f);
    right.assign(static_cast<size_t>(std::max(frames, 0L)), 0.0f);
    // A block size of 0 would never advance the loop below.
    blockSize = std::max(blockSize, 1u);
    size_t next = 0;
    for (long start = 0; start < frames; start += blockSize) {
        const auto length = static_cast<uint32_t>(std::min<long>(blockSize, frames - start));
        std::vector<CTimedMidi> block;
        while (next < messages.size() && messages[next].frame < start + long(length)) {
            CTimedMidi message = messages[next++];
            // A message that lies before this block, such as one with a negative frame, is played
            // at the block's first frame.
            message.frame = std::max(0L, message.frame - start);
            block.push_back(message);
        }
        run(block, length, left.data() + start, right.data() + start);
    }
}

namespace {

const LV2_State_Interface* stateInterface(LilvInstance* instance) {
    return static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
}

// What the retrieve callback needs. It only borrows both objects, for the length of one restore
// call.
struct RetrieveContext {
    const CStateProperties* properties;
    CUridMap* urids;
};

} // namespace

// Hands the plug-in a callback that it calls once per property. The keys arrive as URIDs and are
// kept as URIs, so the result does not depend on one world's numbering.
CStateProperties CLv2Instance::save() {
    struct StoreContext {
        CStateProperties properties;
        CUridMap* urids;
    } context{{}, &world.urids()};
    const LV2_State_Store_Function store = [](LV2_State_Handle handle, uint32_t key,
                                              const void* value, size_t size, uint32_t type,
                                              uint32_t) -> LV2_State_Status {
        auto* self = static_cast<StoreContext*>(handle);
        const auto* bytes = static_cast<const uint8_t*>(value);
        // Copies the bytes, as the plug-in's value need only last for this call. A key stored
        // twice keeps its last value.
        self->properties[self->urids->unmap(key)] = {type, {bytes, bytes + size}};
        return LV2_STATE_SUCCESS;
    };
    stateInterface(lilvInstance)
        ->save(lilv_instance_get_handle(lilvInstance), store, &context, 0, nullptr);
    return context.properties;
}

// Here the plug-in asks for the keys it wants, and the callback looks each up by URI.
int CLv2Instance::restore(const CStateProperties& properties, bool threaded) {
    RetrieveContext context{&properties, &world.urids()};
    const LV2_State_Retrieve_Function retrieve = [](LV2_State_Handle handle, uint32_t key,
                                                    size_t* size, uint32_t* type,
                                                    uint32_t* flags) -> const void* {
        auto* self = static_cast<RetrieveContext*>(handle);
        const char* uri = self->urids->unmap(key);
        const auto found = uri ? self->properties->find(uri) : self->properties->end();
        // A null answer tells the plug-in that the property is absent; this covers both a number
        // the map never gave out and a key missing from properties.
        if (found == self->properties->end())
            return nullptr;
        *size = found->second.bytes.size();
        *type = found->second.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        // The pointer leads into the caller's map, which stays unchanged until restore returns.
        return found->second.bytes.data();
    };
    // The schedule callback only copies the request into scheduledWork. The struct itself is on
    // the stack and is valid only while the plug-in's restore runs.
    LV2_Worker_Schedule schedule = {this,
                                    [](LV2_Worker_Schedule_Handle handle, uint32_t size,
                                       const void* data) -> LV2_Worker_Status {
                                        auto* self = static_cast<CLv2Instance*>(handle);
                                        const auto* bytes = static_cast<const uint8_t*>(data);
                                        // Scheduling and runWorker may happen on different
                                        // threads; workLock guards the queue they share.
                                        std::lock_guard<std::mutex> lock(self->workLock);
                                        self->scheduledWork.emplace_back(bytes, bytes + size);
                                        return LV2_WORKER_SUCCESS;
                                    }};
    const LV2_Feature scheduleFeature = {LV2_WORKER__schedule, &schedule};
    const LV2_Feature* features[] = {&scheduleFeature, nullptr};
    return stateInterface(lilvInstance)
        ->restore(lilv_instance_get_handle(lilvInstance), retrieve, &context, 0,
                  threaded ? features : nullptr);
}

void CLv2Instance::runWorker() {
    const auto* worker = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(lilvInstance, LV2_WORKER__interface));
    std::vector<std::vector<uint8_t>> work;
    {
        std::lock_guard<std::mutex> lock(workLock);
        // Takes the whole queue in one swap, so the lock is not held while the plug-in works. The
        // queue is left empty, and no item is done twice.
        work.swap(scheduledWork);
    }
    std::vector<std::vector<uint8_t>> responses;
    const LV2_Worker_Respond_Function respond = [](LV2_Worker_Respond_Handle handle, uint32_t size,
                                                   const void* data) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<std::vector<std::vector<uint8_t>>*>(handle)->emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    };
    LV2_Handle handle = lilv_instance_get_handle(lilvInstance);
    for (const std::vector<uint8_t>& item : work)
        worker->work(handle, respond, &responses, static_cast<uint32_t>(item.size()), item.data());
    // Responses are delivered once all the work is done, in the order they were made. In LV2,
    // work_response belongs to the audio context, so runWorker must not overlap with a run.
    for (const std::vector<uint8_t>& response : responses)
        worker->work_response(handle, static_cast<uint32_t>(response.size()), response.data());
}

// Called by lilv for each port value in a state. Unknown symbols and values that are not a single
// float are ignored, leaving the port as it was.
void CLv2Instance::setPortValue(const char* symbol, void* user, const void* value, uint32_t size,
                                uint32_t type) {
    auto* self = static_cast<CLv2Instance*>(user);
    LilvNode* name = lilv_new_string(self->world.world(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(self->plugin, name);
    lilv_node_free(name);
    if (port != nullptr && size == sizeof(float) &&
        type == self->world.urids().map(LV2_ATOM__Float))
        std::memcpy(&self->controls[lilv_port_get_index(self->plugin, port)], value, size);
}

const void* CLv2Instance::portValue(const char* symbol, void* user, uint32_t* size,
                                    uint32_t* type) {
    auto* self = static_cast<CLv2Instance*>(user);
    LilvNode* name = lilv_new_string(self->world.world(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(self->plugin, name);
    lilv_node_free(name);
    if (port == nullptr)
        return nullptr;
    *size = sizeof(float);
    *type = self->world.urids().map(LV2_ATOM__Float);
    // Points straight at the slot the plug-in reads, so a saved state holds the current value and
    // not the default.
    return &self->controls[lilv_port_get_index(self->plugin, port)];
}

// The common end of restoreText and applyPreset: a null state, from text or a preset that gave
// none, becomes false. Otherwise lilv passes port values to setPortValue and properties to the
// plug-in.
bool CLv2Instance::restoreState(const LilvState* state) {
    if (state == nullptr)
        return false;
    const LV2_Feature mapFeature = {LV2_URID__map, world.urids().feature()};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    lilv_state_restore(state, lilvInstance, setPortValue, this, 0, features);
    return true;
}

// The port values come from portValue, the properties from the plug-in's own save. When lilv gives
// no text, the result is an empty string.
std::string CLv2Instance::stateText() {
    CUridMap& urids = world.urids();
    LilvState* state = lilv_state_new_from_instance(
        plugin, lilvInstance, urids.feature(), nullptr, nullptr, nullptr, nullptr, portValue, this,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    char* text = lilv_state_to_string(world.world(), urids.feature(), urids.unmapFeature(), state,
                                      "urn:brumek:test-state", nullptr);
    std::string copy = text ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return copy;
}

bool CLv2Instance::restoreText(const std::string& text) {
    LilvState* state =
        lilv_state_new_from_string(world.world(), world.urids().feature(), text.c_str());
    const bool restored = restoreState(state);
    lilv_state_free(state);
    return restored;
}

bool CLv2Instance::applyPreset(const std::string& presetUri) {
    LilvNode* preset = lilv_new_uri(world.world(), presetUri.c_str());
    // Reads only what the world has already loaded. A preset described outside its bundle's
    // manifest needs presets() called first, which loads that data.
    LilvState* state = lilv_state_new_from_world(world.world(), world.urids().feature(), preset);
    lilv_node_free(preset);
    const bool restored = restoreState(state);
    lilv_state_free(state);
    return restored;
}
