#include "app/core/command_text.h"
#include "app/core/conversions.h"
#include "app/core/source_url.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace {

std::string FloatError(const char* text, char sep) {
    try {
        LocaleTextToFloat(text, sep);
    } catch (const EConvertError& e) {
        return e.what();
    }
    return "no error";
}

std::string IntError(const char* text) {
    try {
        TextToInt(text);
    } catch (const EConvertError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(LocaleFloat, AcceptsNumbersWithTheLocaleSeparator) {
    EXPECT_FLOAT_EQ(LocaleTextToFloat("1,5", ','), 1.5f);
    EXPECT_FLOAT_EQ(LocaleTextToFloat("1.5", '.'), 1.5f);
    EXPECT_FLOAT_EQ(LocaleTextToFloat("-2,5e3", ','), -2500.0f);
    EXPECT_FLOAT_EQ(LocaleTextToFloat("+7", ','), 7.0f);
    EXPECT_FLOAT_EQ(LocaleTextToFloat(" 100 ", '.'), 100.0f);
    EXPECT_FLOAT_EQ(LocaleTextToFloat(",5", ','), 0.5f);
    EXPECT_FLOAT_EQ(LocaleTextToFloat("1E-2", '.'), 0.01f);
    // Stored as single: the value is rounded on store.
    EXPECT_EQ(LocaleTextToFloat("0,1", ','), 0.1f);
}

TEST(LocaleFloat, RejectsOtherTextsWithTheFieldText) {
    // The message quotes the field as it stands. A value that a single cannot hold would give an axis
    // without bounds.
    const std::pair<const char*, char> fields[] = {{"0,1", '.'}, {"1.5", ','},  {"", ','},    {"abc", '.'},
                                                   {"1e", '.'},  {"1,5x", ','}, {"--1", '.'}, {"1e39", '.'}};
    for (const auto& [text, separator] : fields)
        EXPECT_EQ(FloatError(text, separator),
                  "'" + std::string(text) + "' ist kein gültiger Gleitkommawert");
}

TEST(IntegerField, DecimalAndHexadecimalForms) {
    EXPECT_EQ(TextToInt("0"), 0);
    EXPECT_EQ(TextToInt("  -42"), -42);
    EXPECT_EQ(TextToInt("+17"), 17);
    EXPECT_EQ(TextToInt("$1F"), 31);
    EXPECT_EQ(TextToInt("x10"), 16);
    EXPECT_EQ(TextToInt("0X10"), 16);
    EXPECT_EQ(TextToInt("-$10"), -16);
    EXPECT_EQ(TextToInt("$FFFFFFFF"), -1);
    EXPECT_EQ(TextToInt("2147483647"), 2147483647);
    EXPECT_EQ(TextToInt("-2147483648"), -2147483647 - 1);
}

TEST(IntegerField, RejectsEverythingElse) {
    for (const char* text : {"1,5", "", "12 ", "$", "2147483648", "$100000000", "1.0"})
        EXPECT_EQ(IntError(text), "'" + std::string(text) + "' ist kein gültiger Integerwert");
}

TEST(ReceivedNumber, TakesTheLongestValidNumber) {
    EXPECT_EQ(ReceivedTextToDouble("12.5"), 12.5);
    EXPECT_EQ(ReceivedTextToDouble("12,5"), 12.0);
    EXPECT_EQ(ReceivedTextToDouble("1.5x"), 1.5);
    EXPECT_EQ(ReceivedTextToDouble("-3x"), -3.0);
    EXPECT_EQ(ReceivedTextToDouble("23.5 mV"), 23.5);
    EXPECT_EQ(ReceivedTextToDouble("  +4e2"), 400.0);
    EXPECT_EQ(ReceivedTextToDouble("4e"), 4.0);
    EXPECT_EQ(ReceivedTextToDouble("4e+x"), 4.0);
    EXPECT_EQ(ReceivedTextToDouble(".5"), 0.5);
    EXPECT_EQ(ReceivedTextToDouble("7."), 7.0);
}

TEST(ReceivedNumber, NoNumberGivesNothing) {
    EXPECT_FALSE(ReceivedTextToDouble("abc"));
    EXPECT_FALSE(ReceivedTextToDouble(""));
    EXPECT_FALSE(ReceivedTextToDouble("-"));
    EXPECT_FALSE(ReceivedTextToDouble("."));
}

TEST(ReceivedNumber, LabelledValuesGiveTheNumberAfterTheLabel) {
    const std::pair<const char*, double> taken[] = {
        {"temp: 23.5", 23.5}, {"hum=45.1", 45.1}, {"p 1012 hPa", 1012}, {"sensor.1_a : -2e1", -20},
        {"T=5", 5},           {"  x =.5", 0.5},   {"ERR 7", 7},         {"9temp: 1", 9}};
    for (const auto& [text, value] : taken)
        EXPECT_EQ(ReceivedTextToDouble(text), value) << text;
    for (const char* none : {"temp:", "abc1.5", "_x: 1", "temp:: 1", "a-1", "overload", "x = y"})
        EXPECT_FALSE(ReceivedTextToDouble(none)) << none;
}

TEST(ReceivedNumber, ExtremeTextsStayDefined) {
    EXPECT_EQ(ReceivedTextToDouble("1e5000"), INFINITY);
    EXPECT_EQ(ReceivedTextToDouble("-1e5000"), -INFINITY);
    EXPECT_EQ(ReceivedTextToDouble("1e-5000"), 0.0);
    const std::string digits(400, '9');
    EXPECT_EQ(*ReceivedTextToDouble(digits), INFINITY); // 400 nines overflow a double
    EXPECT_DOUBLE_EQ(*ReceivedTextToDouble("0." + digits), 1.0);
}

TEST(ValueLabel, ShortestTextOfTheSingleValue) {
    EXPECT_EQ(FormatPlotValue(0.1f, ','), "0,1");
    EXPECT_EQ(FormatPlotValue(0.1f, '.'), "0.1");
    EXPECT_EQ(FormatPlotValue(-12.25f, ','), "-12,25");
    EXPECT_EQ(FormatPlotValue(100.0f, ','), "100");
    EXPECT_EQ(FormatPlotValue(INFINITY, ','), "+Inf");
    EXPECT_EQ(FormatPlotValue(-INFINITY, ','), "-Inf");
    EXPECT_EQ(FormatPlotValue(NAN, ','), "Nan");
    // Every shown text reads back as the same single.
    for (float v : {0.3f, 1.0f / 3.0f, 123456.7f, 1e-7f, 3.4e38f}) {
        const std::string text = FormatPlotValue(v, '.');
        EXPECT_EQ(std::stof(text), v) << text;
    }
}

TEST(LocaleFloatText, UsesTheSeparator) {
    EXPECT_EQ(LocaleFloatText(0.1, ','), "0,1");
    EXPECT_EQ(LocaleFloatText(0.1, '.'), "0.1");
    EXPECT_FLOAT_EQ(LocaleTextToFloat(LocaleFloatText(0.1, ','), ','), 0.1f);
}

TEST(LocaleFloat, SeparatorsBeyondOneByte) {
    const LocaleSeparator arabic(std::string("\u066B")); // two bytes in UTF-8
    EXPECT_EQ(LocaleTextToFloat("-2\u066B5e1", arabic), -25.0f);
    EXPECT_EQ(LocaleTextToFloat("\u066B5", arabic), 0.5f);
    EXPECT_EQ(FormatPlotValue(0.1f, arabic), "0\u066B1");
    EXPECT_EQ(LocaleFloatText(12.5, arabic), "12\u066B5");
    for (const char* bad : {"1.5", "1,5", "1\xD9", "1\u066B\u066B5"})
        EXPECT_THROW(LocaleTextToFloat(bad, arabic), EConvertError) << bad;
}

// Each case: the line, then the fields as "name=value", "value", "name" or "" (a gap), "|" between.
TEST(ReceivedValues, FieldsOfALine) {
    const std::pair<std::string, const char*> cases[] = {
        {"23.5,45.1,1012", "23.5|45.1|1012"},
        {"23.5; 45.1\t7", "23.5|45.1|7"},
        {"1 2  3", "1|2|3"},
        {"temp:23.5 hum:45.1", "temp=23.5|hum=45.1"},
        {"temp: 23.5, hum = 45.1", "temp=23.5|hum=45.1"},
        {"23.5 °C, 45.1 %", "23.5|45.1"}, // units after a number are passed over
        {"23.5°C 45.1 %", "23.5|45.1"},   // blanks alone: words without a value too
        {"1,,3,", "1||3"},                // a gap keeps its place; a trailing empty field is none
        {"1,x?,3", "1||3"},               // a field that is no value is a gap
        {"temp,hum,p", "temp|hum|p"},     // a header
        {"Zeit [s];T", "Zeit[s]|T"},      // a header with units
        {"temp[°C],p(hPa),I/A", "temp[°C]|p[hPa]|I[A]"},
        {"temp_C:23.5 sensor_1:2", "temp[C]=23.5|sensor_1=2"}, // a unit symbol after '_' only
        {"temp (°C): 1; u/mV=2", "temp[°C]=1|u[mV]=2"},
        {"x[a,b]:1", ""},                // no unit: '[' ends the name, nothing to take
        {"ready", ""},                   // one word is no header
        {"#1,2", ""},                    // no first value: nothing
        {",45.1", ""},                   //
        {"abc def", ""},                 //
        {std::string("4\0009", 3), "4"}, // a control character joins, it does not separate
    };
    for (const auto& [line, expected] : cases) {
        const ReceivedFields f = ReceivedTextToValues(line);
        std::string got;
        for (int i = 0; i < f.Count; ++i) {
            const ReceivedField& field = f.Fields[static_cast<std::size_t>(i)];
            if (i > 0) got += '|';
            got += std::string(field.Name);
            if (!field.Unit.empty()) got += "[" + std::string(field.Unit) + "]";
            if (field.Value) {
                char v[32];
                std::snprintf(v, sizeof v, "%g", *field.Value);
                got += (field.Name.empty() ? "" : "=") + std::string(v);
            }
        }
        EXPECT_EQ(got, expected) << line;
        // The first value is always the one of a line of one value.
        EXPECT_EQ(f.Count > 0 && f.Fields[0].Value ? f.Fields[0].Value : std::nullopt,
                  ReceivedTextToDouble(line))
            << line;
    }
    const ReceivedFields many = ReceivedTextToValues("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17");
    EXPECT_EQ(many.Count, kMaxChannels);
    EXPECT_EQ(many.Dropped, 2);
    EXPECT_TRUE(ReceivedTextToValues("a;b").Header());
}

TEST(ChannelLabel, UnitBesideTheNameWithinTheRecord) {
    EXPECT_EQ(ChannelLabel("temp", "°C"), "temp [°C]");
    EXPECT_EQ(ChannelLabel("temp", ""), "temp");
    EXPECT_EQ(ChannelLabel("a_very_long_channel", "hPa"), "a_very_long [hPa]"); // the name gives way
    EXPECT_EQ(ChannelLabel("Temperatur°°°°°", ""), "Temperatur°°°"); // 17 bytes would cut a '°' in two
    for (const char* label : {"temp [°C]", "p [hPa]", "plain", "odd [", "[x]"}) {
        const auto [name, unit] = SplitChannelLabel(label);
        EXPECT_EQ(ChannelLabel(name, unit, 64), label) << label;
    }
    EXPECT_EQ(SplitChannelLabel("temp [°C]").second, "°C");
}

// The receive path's shortcut must give what the general rules give, and only for a lone number (any
// other line takes the general rules).
TEST(ReceivedValues, LoneNumberIsTheGeneralRulesOnlyField) {
    const std::pair<const char*, bool> lines[] = {
        {"0", true},       {"-17", true},   {"+4.5", true},  {"1.", true},     {".25", true},
        {"6.02e23", true}, {"-0", true},    {"1e400", true}, {"-1e400", true}, {"1e-400", true},
        {"1e", false},     {"12 3", false}, {"12,3", false}, {"1.2.3", false}, {"temp:1", false},
        {"+", false},      {"e5", false},   {"1x", false}};
    for (const auto& [line, lone] : lines) {
        const std::optional<double> got = ReceivedLoneNumber(line);
        ASSERT_EQ(got.has_value(), lone) << line;
        if (!got) continue;
        const ReceivedFields f = ReceivedTextToValues(line);
        ASSERT_TRUE(f.Count == 1 && f.Values == 1 && f.Names == 0 && f.Fields[0].Value) << line;
        EXPECT_EQ(std::memcmp(&*got, &*f.Fields[0].Value, sizeof(double)), 0)
            << line; // -0 and infinities too
    }
}

// A command typed for the device: escapes or hex bytes, then the line end; what cannot be sent is
// refused with where it goes wrong, and nothing is sent.
TEST(CommandText, EscapesHexAndLineEnds) {
    struct Case {
        const char* text;
        bool hex;
        LineEnd end;
        std::string bytes; // empty with error
        const char* error; // a part of the message
    };
    const Case cases[] = {
        {"MEAS?", false, LineEnd::CrLf, "MEAS?\r\n", ""},
        {"*IDN?", false, LineEnd::None, "*IDN?", ""},
        {"a\\tb\\\\c\\x41\\x0d", false, LineEnd::Lf, "a\tb\\cA\r\n", ""},
        {"\\r\\n", false, LineEnd::Cr, "\r\n\r", ""},
        {"", false, LineEnd::CrLf, "\r\n", ""},
        {"FF 01 a3", true, LineEnd::None, std::string("\xFF\x01\xA3", 3), ""},
        {"FF01A3", true, LineEnd::Cr, std::string("\xFF\x01\xA3\r", 4), ""},
        {"00", true, LineEnd::None, std::string(1, '\0'), ""},
        {"FF 0 A3", true, LineEnd::None, "", "\"0\" steht allein (Zeichen 4)"},
        {"FF0", true, LineEnd::None, "", "steht allein (Zeichen 3)"},
        {"FG", true, LineEnd::None, "", "steht allein (Zeichen 1)"},
        {"zz", true, LineEnd::None, "", "Keine Hex-Ziffer: \"z\" (Zeichen 1)"},
        {"a\\q", false, LineEnd::None, "", "Unbekannte Escape-Folge \"\\q\" (Zeichen 2)"},
        {"a\\", false, LineEnd::None, "", "Unbekannte Escape-Folge \"\\\" (Zeichen 2)"},
        {"\\x4", false, LineEnd::None, "", "\\x braucht zwei Hex-Ziffern (Zeichen 1)"},
    };
    for (const Case& c : cases) {
        const CommandBytes got = CommandToBytes(c.text, c.hex, c.end);
        EXPECT_EQ(got.Bytes, c.bytes) << c.text;
        if (*c.error)
            EXPECT_NE(got.Error.find(c.error), std::string::npos) << c.text << ": " << got.Error;
        else
            EXPECT_EQ(got.Error, "") << c.text;
    }
    EXPECT_EQ(LineEndNamed("crlf"), LineEnd::CrLf);
    EXPECT_EQ(LineEndNamed("none"), LineEnd::None);
    EXPECT_EQ(LineEndNamed("CRLF"), std::nullopt);
}

// Sources as the user names them: a listener stays on this machine unless an address is named.
TEST(SourceUrl, KindsHostsPortsAndRefusals) {
    struct Case {
        const char* text;
        const char* canonical; // empty: refused
        const char* error;     // a part of the reason
    };
    const Case cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0", ""},
        {"ttyACM0", "ttyACM0", ""},
        {"serial:///dev/ttyS0", "/dev/ttyS0", ""},
        {"udp://:5000", "udp://127.0.0.1:5000", ""},
        {"udp://5000", "udp://127.0.0.1:5000", ""},
        {"udp://0.0.0.0:5000", "udp://0.0.0.0:5000", ""},
        {"udp://[::1]:5000", "udp://[::1]:5000", ""},
        {"tcp://bridge.lab:23", "tcp://bridge.lab:23", ""},
        {"mqtt://broker/lab/+/temp", "mqtt://broker:1883/lab/+/temp", ""},
        {"mqtt://broker:8883/#", "mqtt://broker:8883/#", ""},
        {"mqtts://rig@broker/lab/#", "mqtts://rig@broker:8883/lab/#", ""},
        {"mqtt://rig:secret@broker/t", "", "does not go into"},
        {"tcp://:23", "", "needs the host"},
        {"udp://host:0", "", "1 to 65535"},
        {"udp://host:70000", "", "1 to 65535"},
        {"udp://::1:5000", "", "in brackets"},
        {"mqtt://broker", "", "needs a topic"},
        {"influx+http://db/lab", "influx+http://db:8086/lab", ""},
        {"influx+https://rig@db:9999/lab/", "influx+https://rig@db:9999/lab", ""},
        {"influx+http://db/lab/rigs", "influx+http://db:8086/lab/rigs", ""},
        {"influx+udp://telegraf", "influx+udp://telegraf:8089", ""},
        {"influx+http://db", "", "needs a database"},
        {"influx+http://db/a/b/c", "", "needs a database"},
        {"influx+http://rig@db/lab/rigs", "", "with a token"},
        {"influx+udp://", "", "needs the listener"},
        {"http://x:1", "", "no kind of source"},
        {"", "", "no source"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<SourceUrl> url = ParseSourceUrl(c.text, &error);
        if (*c.canonical) {
            ASSERT_TRUE(url) << c.text << ": " << error;
            EXPECT_EQ(SourceUrlText(*url), c.canonical);
        } else {
            EXPECT_FALSE(url) << c.text;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
        }
    }
}
