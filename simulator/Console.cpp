/*
 * Turns one line typed on the simulator's console into calls on a Simulator and a text reply.
 * RunConsoleCommand splits the line into lower-cased words and matches the first word together
 * with the exact word count. It checks each argument's spelling or range before any setter runs,
 * then calls the matching Simulator method and answers "ok\n", or answers with a line starting
 * "error: ". Status reports and the fault commands are handled by helpers in the anonymous
 * namespace. Help and the program's usage are fixed strings, and every reply ends in a newline
 * except the empty reply to a blank line.
 */
#include "simulator/Console.h"

#include <sstream>
#include <vector>

#include "platform/Numbers.h"
#include "simulator/Simulator.h"

namespace ryxsim {

namespace {

// Splits on space, tab, CR and LF, so a line ending in CRLF leaves no stray \r in its last word,
// and runs of separators give no empty words. Only ASCII A to Z are lower-cased, so "BEAM Thin"
// and "beam thin" are the same command.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::string w;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // w is cleared after the move because a moved-from string is valid but unspecified;
            // without the clear the next word could start with leftover text.
            if (!w.empty()) words.push_back(std::move(w));
            w.clear();
        } else {
            w.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    }
    // The last word has no separator after it, so it is flushed here.
    if (!w.empty()) words.push_back(std::move(w));
    return words;
}

// Sets value only on a match, so a failed parse leaves the caller's flag as it was; each comma
// expression assigns first and then yields true.
bool OnOff(const std::string& word, bool& value) {
    if (word == "on") return value = true, true;
    if (word == "off") return value = false, true;
    return false;
}

// True only for a whole number from 0 to max; with max 1000000, both "-1" and "1000001" fail.
bool Count(const std::string& word, long long max, long long& value) {
    return platform::ParseLong(word, value) && value >= 0 && value <= max;
}

// Reads State() and GetFaults() once each, so all six lines of the report describe the same
// snapshot.
std::string Status(Simulator& sim) {
    const ModelState s = sim.State();
    const Faults f = sim.GetFaults();
    std::ostringstream out;
    out << platform::FormatC("time %.1f s (scale %g), firmware %s\n", s.time, sim.TimeScale(),
                             sim.Firmware().c_str());
    out << platform::FormatC("bath %.2f degC, set-point %.2f degC, control %c\n", s.bath, s.setPoint,
                             s.control);
    out << platform::FormatC("%s, switch at %s, test load %s, platform %s\n", s.remote ? "remote" : "local",
                             s.loadSwitch ? "load" : "zero", s.testLoad ? "on" : "off",
                             s.lifted ? "lifted" : "down");
    out << platform::FormatC("beam %s, gage block %s, masses %d g, contact load %.1f mN\n", BeamName(s.beam),
                             GageName(s.gage), s.massGrams, s.contactLoad);
    out << platform::FormatC("force %.1f mN, shaft %.4f mm below Red\n", s.force, s.position);
    // autoframes is printed as the opposite of autoFramesStopped, to match "fault autoframes
    // on|off", where on means the simulator sends its own frames.
    out << platform::FormatC(
        "faults: silent %s, delay %u ms, corrupt %d, drop %d, lowercase %s, junk %s, autoframes %s\n",
        f.silent ? "on" : "off", f.replyDelayMs, f.corruptFrames, f.dropFrames, f.lowerCaseHex ? "on" : "off",
        f.junk ? "on" : "off", f.autoFramesStopped ? "off" : "on");
    return out.str();
}

// w[0] is "fault", w[1] names the kind and w[2] gives its value; only "fault clear" takes two
// words. Each branch needs both the right name and a valid value, so a known kind with a bad
// value, such as "fault silent maybe", falls through to the error.
std::string Fault(Simulator& sim, const std::vector<std::string>& w) {
    if (w.size() == 2 && w[1] == "clear") {
        sim.ClearFaults();
        return "ok\n";
    }
    if (w.size() != 3) return "error: fault needs a kind and a value (see help)\n";
    bool on = false;
    long long n = 0;
    if (w[1] == "silent" && OnOff(w[2], on)) {
        sim.SetSilent(on);
    } else if (w[1] == "lowercase" && OnOff(w[2], on)) {
        sim.SetLowerCaseHex(on);
    } else if (w[1] == "junk" && OnOff(w[2], on)) {
        sim.SetJunk(on);
    } else if (w[1] == "autoframes" && OnOff(w[2], on)) {
        // The command names the running state, while the simulator keeps the stopped state, so the
        // flag is inverted: "autoframes off" stops the frames.
        sim.SetAutoFramesStopped(!on);
    } else if (w[1] == "delay" && Count(w[2], 600000, n)) {
        sim.SetReplyDelay(static_cast<uint32_t>(n));
    } else if (w[1] == "corrupt" && Count(w[2], 1000000, n)) {
        sim.CorruptFrames(static_cast<int>(n));
    } else if (w[1] == "drop" && Count(w[2], 1000000, n)) {
        sim.DropBytes(static_cast<int>(n));
    } else {
        // The echoed words are the lower-cased ones, not the text as typed.
        return "error: unknown fault or bad value \"" + w[1] + " " + w[2] + "\" (see help)\n";
    }
    return "ok\n";
}

}  // namespace

// Descriptions start at column 30, after the command and its padding; new entries must keep that
// alignment.
std::string ConsoleHelp() {
    return "help                          this list\n"
           "status                        bath, load frame, switches and faults\n"
           "beam none|binder|thin|thick   put a beam on the supports (none: take it off)\n"
           "flip                          turn the beam over (it is seated afresh)\n"
           "gage none|top|red|white|blue  place the gage block at a level (none: take it out)\n"
           "mass add|remove 2|4|100       put a mass on the loading platform or take it off\n"
           "mass clear                    take every mass off\n"
           "contact MN                    set the contact load (Zero Regulator), -500 to 500 mN\n"
           "remote | local                the Remote/Local switch\n"
           "switch zero|load              the Zero/Load switch\n"
           "lift | drop                   lift the loading platform, let it fall back\n"
           "bath DEGC                     put the bath at a temperature at once (-45 to 60)\n"
           "fault silent on|off           answer nothing at all (a dead line)\n"
           "fault delay MS                act on each command MS ms late (0: off)\n"
           "fault corrupt N               damage one byte of each of the next N frames\n"
           "fault drop N                  leave one byte out of each of the next N frames\n"
           "fault lowercase on|off        data frames in lower-case hex\n"
           "fault junk on|off             stray bytes between frames, continuously\n"
           "fault autoframes on|off       off: no data frames of its own during a load\n"
           "fault clear                   no faults\n"
           "quit                          end the simulator\n";
}

// A known command with extra or missing words reaches the unknown-command error at the end,
// because every branch checks the word count. quit is set only by "quit", and the caller must stop
// reading lines after it. value is shared by the contact and bath branches.
std::string RunConsoleCommand(Simulator& sim, std::string_view line, bool& quit) {
    const std::vector<std::string> w = Words(line);
    if (w.empty()) return "";
    const std::string& c = w[0];
    double value = 0;
    if (c == "help" && w.size() == 1) return ConsoleHelp();
    if (c == "status" && w.size() == 1) return Status(sim);
    if (c == "quit" && w.size() == 1) {
        quit = true;
        return "ok\n";
    }
    if (c == "beam" && w.size() == 2) {
        static const std::pair<const char*, BeamKind> kinds[] = {{"none", BeamKind::kNone},
                                                                 {"binder", BeamKind::kBinder},
                                                                 {"thin", BeamKind::kThinSteel},
                                                                 {"thick", BeamKind::kThickSteel}};
        // The comma expression runs InsertBeam and then yields "ok\n" as the reply; the gage, mass
        // clear, remote, switch and lift lines work the same way.
        for (const auto& [name, kind] : kinds)
            if (w[1] == name) return sim.InsertBeam(kind), "ok\n";
        return "error: beam is none, binder, thin or thick\n";
    }
    if (c == "flip" && w.size() == 1) {
        // The flip is refused here, before FlipBeam, so a flip with nothing on the supports is
        // answered with an error and never reaches the simulator.
        if (sim.State().beam == BeamKind::kNone) return "error: there is no beam to flip\n";
        sim.FlipBeam();
        return "ok\n";
    }
    if (c == "gage" && w.size() == 2) {
        static const std::pair<const char*, GageLevel> levels[] = {{"none", GageLevel::kNone},
                                                                   {"top", GageLevel::kTop},
                                                                   {"red", GageLevel::kRed},
                                                                   {"white", GageLevel::kWhite},
                                                                   {"blue", GageLevel::kBlue}};
        for (const auto& [name, level] : levels)
            if (w[1] == name) return sim.PlaceGageBlock(level), "ok\n";
        return "error: gage level is none, top, red, white or blue\n";
    }
    if (c == "mass") {
        if (w.size() == 2 && w[1] == "clear") return sim.RemoveAllMasses(), "ok\n";
        long long g = 0;
        // Only 2, 4 and 100 g are accepted. AddMass and RemoveMass report through their bool
        // whether the platform could take or give up that mass: "mass remove 100" with only 2 g on
        // it gets the second error.
        if (w.size() == 3 && (w[1] == "add" || w[1] == "remove") && platform::ParseLong(w[2], g) &&
            (g == 2 || g == 4 || g == 100)) {
            if (w[1] == "add")
                return sim.AddMass(static_cast<int>(g)) ? "ok\n" : "error: the platform is full\n";
            return sim.RemoveMass(static_cast<int>(g))
                       ? "ok\n"
                       : "error: there is not that much mass on the platform\n";
        }
        return "error: mass add|remove 2|4|100, or mass clear\n";
    }
    if (c == "contact" && w.size() == 2) {
        // The range is checked after parsing, so "600" gets the error and SetContactLoad is not
        // called.
        if (!platform::ParseDoubleC(w[1], value) || value < -500 || value > 500)
            return "error: contact load is a number of mN from -500 to 500\n";
        sim.SetContactLoad(value);
        return "ok\n";
    }
    // The word itself picks the state: "remote" passes true and "local" passes false.
    if ((c == "remote" || c == "local") && w.size() == 1) return sim.SetRemote(c == "remote"), "ok\n";
    if (c == "switch" && w.size() == 2 && (w[1] == "zero" || w[1] == "load"))
        return sim.SetLoadSwitch(w[1] == "load"), "ok\n";
    if ((c == "lift" || c == "drop") && w.size() == 1) return sim.SetLifted(c == "lift"), "ok\n";
    if (c == "bath" && w.size() == 2) {
        if (!platform::ParseDoubleC(w[1], value) || value < -45 || value > 60)
            return "error: bath temperature is a number of degC from -45 to 60\n";
        sim.SetBathTemperature(value);
        return "ok\n";
    }
    if (c == "fault") return Fault(sim, w);
    // The echo quotes the line as typed, not the lower-cased words, cut to its first 60 characters
    // so that a long paste gives a short error.
    return "error: unknown command or wrong arguments \"" + std::string(line.substr(0, 60)) +
           "\"; type help for the list\n";
}

// main prints this on standard output for --help, and on standard error after the reason when an
// option is refused.
std::string UsageText() {
    return "Usage: ryx-sim [--config-dir DIR] [--alias COMn] [--time-scale N] [--firmware X.XXX] [--seed N]\n"
           "       ryx-sim --write-settings FILE [--data-dir DIR] [--alias COMn]\n"
           "\n"
           "Simulates the bending beam rheometer on a pseudo-terminal. Prints the device path\n"
           "as its first line, publishes it as DIR/ports/comN (DIR: --config-dir, else\n"
           "$RYX_CONFIG_DIR, else ~/.config/TarvokInstrument), then takes commands on its\n"
           "standard input (type help) until the input ends, quit, SIGINT, SIGTERM or\n"
           "SIGHUP (unless started with SIGHUP ignored), and removes the alias it made.\n"
           "\n"
           "  --config-dir DIR    configuration folder to publish the port alias in\n"
           "  --alias COMn        the alias, COM1 to COM4 (default COM1)\n"
           "  --time-scale N      run the bath, the beam and the load's own frames N times\n"
           "                      faster than real time, 1 to 100 (default 1)\n"
           "  --firmware X.XXX    firmware version the instrument reports, five characters\n"
           "                      of digits and '.'; below 2 the temperature goes out as\n"
           "                      thermistor counts (default 2.000)\n"
           "  --seed N            seed of the measurement noise (default 1)\n"
           "  --write-settings FILE  write a settings hive calibrated to this simulator\n"
           "                      (port COMn, data folder --data-dir, default FILE's folder\n"
           "                      + /data) and exit\n"
           "  --help              this text\n";
}

}  // namespace ryxsim
