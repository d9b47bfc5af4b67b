/*
 * Moves programs and banks between preset files and a live plug-in. load() checks the magic and
 * the plug-in's id, then lets the form field at offset 8 choose between a parameter list, a
 * program chunk and a bank. A parameter bank is a row of complete program records, each loaded
 * into the program selected just before it. CPresetReader turns a read past the end into an error,
 * while CPresetWriter collects the output with a size of 0 that closeRecord() fills in once the
 * record is complete.
 */
#include "tools/render/preset_file.h"

#include <algorithm>
#include <cstring>

#include "tools/host_common/plugin_instance.h"
#include "tools/render/big_endian.h"
#include "tools/render/render_error.h"

namespace {

// The array of five is four characters and the closing zero, so a literal of another length does
// not compile.
constexpr int32_t fourChar(const char (&text)[5]) {
    return vstFourCharCode(text[0], text[1], text[2], text[3]);
}

constexpr int32_t kFileMagic = fourChar("CcnK");
constexpr int32_t kProgramParams = fourChar("FxCk");
constexpr int32_t kProgramChunk = fourChar("FPCh");
constexpr int32_t kBankParams = fourChar("FxBk");
constexpr int32_t kBankChunk = fourChar("FBCh");

// Seven 4-byte fields and the 28-byte name: 28 + 28 = 56.
constexpr size_t kProgramHeaderBytes = 56; // parameters (FxCk) or chunk size (FPCh) follow
constexpr size_t kProgramNameBytes = 28;
// Eight 4-byte fields and the reserved bytes: 32 + 124 = 156.
constexpr size_t kBankHeaderBytes = 156; // program records (FxBk) or chunk size (FBCh) follow
constexpr size_t kBankReservedBytes = 124;

// Reads big-endian fields of a preset file, refusing every read past its end.
class CPresetReader {
public:
    CPresetReader(const std::vector<uint8_t>& bytes, const std::string& fileName)
        : bytes(bytes), name(fileName) {}

    [[noreturn]] void fail(const std::string& problem) const {
        throw CRenderError(kExitBadPreset, name + ": " + problem);
    }

    // Compares by subtracting, since offset + count could wrap around. In a file of 60 bytes, 8
    // bytes at offset 56 fail because only 4 are left.
    void need(size_t offset, size_t count, const char* what) const {
        if (offset > bytes.size() || count > bytes.size() - offset)
            fail(std::string("truncated ") + what + " (file of " + std::to_string(bytes.size()) +
                 " bytes, needs " + std::to_string(offset + count) + ")");
    }

    int32_t int32At(size_t offset, const char* what) const {
        need(offset, 4, what);
        return (int32_t)readBigEndian32(bytes.data() + offset);
    }

    float floatAt(size_t offset, const char* what) const {
        uint32_t bits = (uint32_t)int32At(offset, what);
        float value;
        // Copies the bit pattern; a cast would convert the integer's value instead.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    std::string textAt(size_t offset, size_t length) const {
        need(offset, length, "program name");
        const char* p = reinterpret_cast<const char*>(bytes.data() + offset);
        // Stops at the first zero, yet also accepts a name that fills the whole field without one.
        return std::string(p, strnlen(p, length));
    }

    std::vector<uint8_t> chunkAt(size_t sizeOffset, const char* what) const {
        int32_t size = int32At(sizeOffset, what);
        // Must come before the cast to size_t, which would turn a negative size into a huge one.
        if (size < 0)
            fail(std::string(what) + " of negative size");
        need(sizeOffset + 4, (size_t)size, what);
        auto begin = bytes.begin() + (std::ptrdiff_t)(sizeOffset + 4);
        return std::vector<uint8_t>(begin, begin + size);
    }

    // Both members are references, so the file's bytes and its name must outlive the reader.
    const std::vector<uint8_t>& bytes;
    const std::string& name;
};

class CPresetWriter {
public:
    void int32(int32_t value) { appendBigEndian32(bytes, (uint32_t)value); }
    void floatValue(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        int32((int32_t)bits);
    }
    void text(const std::string& value, size_t length) {
        // The last byte is zero whatever the length: a 28-byte field holds at most 27 characters,
        // and a shorter name is padded with zeros.
        for (size_t i = 0; i < length; ++i)
            bytes.push_back(i + 1 < length && i < value.size() ? (uint8_t)value[i] : 0);
    }
    void zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }
    void append(const std::vector<uint8_t>& data) {
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    // Fills in byteSize (the size after the magic and the size field) of a record at start.
    void closeRecord(size_t start) {
        // A program with two parameters takes 56 + 8 = 64 bytes, so 56 is stored. Bytes appended
        // after this call are not counted.
        writeBigEndian32(bytes.data() + start + 4, (uint32_t)(bytes.size() - start - 8));
    }

    std::vector<uint8_t> bytes;
};

bool hasChunks(CPluginInstance& plugin) {
    return (plugin.effect()->flags & effFlagsProgramChunks) != 0;
}

std::string currentProgramName(CPluginInstance& plugin) {
    return plugin.text(effGetProgramName, 0, 0, kVstMaxProgNameLen + 1);
}

// The common header of a program record: magic, size (filled in later), form, version, ids.
void writeProgramHeader(CPresetWriter& out, CPluginInstance& plugin, int32_t form) {
    AEffect* effect = plugin.effect();
    out.int32(kFileMagic);
    out.int32(0);
    out.int32(form);
    out.int32(1);
    out.int32(effect->uniqueID);
    out.int32(effect->version);
    out.int32(effect->numParams);
    out.text(currentProgramName(plugin), kProgramNameBytes);
}

// Starts wherever the output ends, so the same record serves as a whole file or as one entry of a
// bank.
void writeParameterProgram(CPresetWriter& out, CPluginInstance& plugin) {
    size_t start = out.bytes.size();
    writeProgramHeader(out, plugin, kProgramParams);
    for (VstInt32 i = 0; i < plugin.effect()->numParams; ++i)
        out.floatValue(plugin.getParameter(i));
    out.closeRecord(start);
}

void checkIdentity(const CPresetReader& in, size_t start, CPluginInstance& plugin) {
    if (in.int32At(start, "header") != kFileMagic)
        in.fail("not a VST preset file (no CcnK header)");
    int32_t id = in.int32At(start + 16, "header");
    if (id != plugin.effect()->uniqueID)
        in.fail("preset is for the plug-in '" + CPresetFile::fourCharText(id) + "', not '" +
                CPresetFile::fourCharText(plugin.effect()->uniqueID) + "'");
}

// A parameter-list program record at start: sets the parameters and the program name.
void loadParameterProgram(const CPresetReader& in, size_t start, CPluginInstance& plugin) {
    int32_t count = in.int32At(start + 24, "program header");
    // Fewer parameters than the plug-in has are accepted; the remaining ones are not touched.
    if (count < 0 || count > plugin.effect()->numParams)
        in.fail("preset has " + std::to_string(count) + " parameters, the plug-in " +
                std::to_string(plugin.effect()->numParams));
    // The list and the name are checked before the first change, so a truncated record does not
    // leave its program half loaded.
    in.need(start + kProgramHeaderBytes, (size_t)count * 4, "parameter list");
    std::string programName = in.textAt(start + 28, kProgramNameBytes);
    // The name is passed through a writable, zero-terminated buffer of its own.
    std::vector<char> name(programName.begin(), programName.end());
    name.push_back(0);
    plugin.dispatch(effSetProgramName, 0, 0, name.data());
    for (int32_t i = 0; i < count; ++i)
        plugin.setParameter(i, in.floatAt(start + kProgramHeaderBytes + 4 * (size_t)i, "value"));
}

void loadChunk(const CPresetReader& in, CPluginInstance& plugin, size_t sizeOffset, bool program) {
    if (!hasChunks(plugin))
        in.fail("chunk preset for a plug-in that keeps no chunks");
    std::vector<uint8_t> chunk = in.chunkAt(sizeOffset, program ? "program chunk" : "bank chunk");
    if (plugin.setChunk(chunk, program) == 0)
        in.fail(std::string("the plug-in refused the ") + (program ? "program" : "bank") +
                " chunk of " + std::to_string(chunk.size()) + " bytes");
}

void loadBank(const CPresetReader& in, CPluginInstance& plugin, int32_t form) {
    int32_t version = in.int32At(12, "bank header");
    int32_t count = in.int32At(24, "bank header");
    int32_t numPrograms = plugin.effect()->numPrograms;
    if (count < 0 || count > numPrograms)
        in.fail("bank has " + std::to_string(count) + " programs, the plug-in " +
                std::to_string(numPrograms));
    // The current program is read only from version 2 on; older banks start at program 0. The
    // max() below lets 0 pass for a plug-in that reports no programs.
    int32_t current = version >= 2 ? in.int32At(28, "bank header") : 0;
    if (current < 0 || current >= std::max(numPrograms, 1))
        in.fail("bank's current program " + std::to_string(current) + " is out of range");
    in.need(0, kBankHeaderBytes, "bank header");
    if (form == kBankChunk) {
        loadChunk(in, plugin, kBankHeaderBytes, false);
    } else {
        size_t record = kBankHeaderBytes;
        for (int32_t program = 0; program < count; ++program) {
            checkIdentity(in, record, plugin);
            if (in.int32At(record + 8, "program record") != kProgramParams)
                in.fail("program " + std::to_string(program) + " of the bank is not a FxCk record");
            // The record's name and parameters go to the selected program, so the selection has to
            // come first.
            plugin.dispatch(effSetProgram, 0, program);
            loadParameterProgram(in, record, plugin);
            // The step follows from the parameter count, which loadParameterProgram() has just
            // checked: 10 parameters make 56 + 40 = 96 bytes. The record's own size field is not
            // used.
            record += kProgramHeaderBytes + 4 * (size_t)in.int32At(record + 24, "program record");
        }
    }
    // Comes last because the loop leaves the last loaded program selected.
    plugin.dispatch(effSetProgram, 0, current);
}

} // namespace

// Takes the highest byte first, so 0x51784D62 reads "QxMb". Bytes outside printable ASCII become
// '?', which keeps control characters out of messages.
std::string CPresetFile::fourCharText(int32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = (char)((uint32_t)code >> shift);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

void CPresetFile::load(CPluginInstance& plugin, const std::vector<uint8_t>& bytes,
                       const std::string& fileName) {
    CPresetReader in(bytes, fileName);
    checkIdentity(in, 0, plugin);
    int32_t form = in.int32At(8, "header");
    if (form == kProgramParams) {
        loadParameterProgram(in, 0, plugin);
    } else if (form == kProgramChunk) {
        in.need(0, kProgramHeaderBytes, "program header");
        loadChunk(in, plugin, kProgramHeaderBytes, true);
    } else if (form == kBankParams || form == kBankChunk) {
        loadBank(in, plugin, form);
    } else {
        in.fail("unknown preset form '" + fourCharText(form) + "'");
    }
}

bool CPresetFile::holdsOneProgram(const std::vector<uint8_t>& bytes) {
    // 12 bytes reach just past the form field. The magic is not looked at here; load() does that.
    if (bytes.size() < 12)
        return false;
    int32_t form = (int32_t)readBigEndian32(bytes.data() + 8);
    return form == kProgramParams || form == kProgramChunk;
}

std::vector<uint8_t> CPresetFile::programFile(CPluginInstance& plugin) {
    CPresetWriter out;
    if (!hasChunks(plugin)) {
        writeParameterProgram(out, plugin);
        return out.bytes;
    }
    writeProgramHeader(out, plugin, kProgramChunk);
    std::vector<uint8_t> chunk = plugin.getChunk(true);
    // The chunk's size lands at offset 56, right after the header, where load() looks for it.
    out.int32((int32_t)chunk.size());
    out.append(chunk);
    out.closeRecord(0);
    return out.bytes;
}

std::vector<uint8_t> CPresetFile::bankFile(CPluginInstance& plugin) {
    AEffect* effect = plugin.effect();
    // Read before the loop below changes the selection, both for the header and to restore it at
    // the end.
    VstInt32 current = (VstInt32)plugin.dispatch(effGetProgram);
    CPresetWriter out;
    out.int32(kFileMagic);
    out.int32(0);
    out.int32(hasChunks(plugin) ? kBankChunk : kBankParams);
    // Version 2 makes loadBank() read the current program from the field at offset 28.
    out.int32(2);
    out.int32(effect->uniqueID);
    out.int32(effect->version);
    out.int32(effect->numPrograms);
    out.int32(current);
    out.zeros(kBankReservedBytes);
    if (hasChunks(plugin)) {
        std::vector<uint8_t> chunk = plugin.getChunk(false);
        out.int32((int32_t)chunk.size());
        out.append(chunk);
    } else {
        for (VstInt32 program = 0; program < effect->numPrograms; ++program) {
            // Parameters and names are read from the selected program, so each one is selected in
            // turn.
            plugin.dispatch(effSetProgram, 0, program);
            writeParameterProgram(out, plugin);
        }
        plugin.dispatch(effSetProgram, 0, current);
    }
    out.closeRecord(0);
    return out.bytes;
}
