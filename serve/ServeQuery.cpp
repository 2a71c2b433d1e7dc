// Zelvanto — a web request's query read into the renderer's own options.
#include "serve/ServeQuery.h"

#include "base/TextDecoding.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace zelvanto {

namespace {

std::optional<int> HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// %XX as the byte it names; with form, '+' as a space. A '%' that starts no
// escape is kept, or fails the text when strict.
std::optional<std::string> Unquote(std::string_view text, bool form, bool strict)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (form && c == '+') {
            out += ' ';
            continue;
        }
        if (c == '%') {
            const std::optional<int> high = i + 2 < text.size() ? HexDigit(text[i + 1]) : std::nullopt;
            const std::optional<int> low = high ? HexDigit(text[i + 2]) : std::nullopt;
            if (high && low) {
                out += static_cast<char>(*high * 16 + *low);
                i += 2;
                continue;
            }
            if (strict)
                return std::nullopt;
        }
        out += c;
    }
    return out;
}

// text with each control character, and each byte that is not UTF-8, as
// '?', cut after limit characters with "…".
std::string Printable(std::string_view text, std::size_t limit)
{
    std::string out;
    out.reserve(text.size());
    std::size_t shown = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (++shown > limit) {
            out += "…";
            break;
        }
        const std::size_t length = Utf8CharLength(text.substr(at));
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (length == 0 || (length == 1 && (c < 0x20 || c == 0x7f))) {
            out += '?';
            ++at;
            continue;
        }
        out += text.substr(at, length);
        at += length;
    }
    return out;
}

// The text quoted for a message: short, UTF-8, and nothing that would
// break its line.
std::string Quoted(std::string_view text)
{
    std::string out(1, '\'');
    out += Printable(text, 40);
    out += '\'';
    return out;
}

} // namespace

std::string OneLine(std::string_view text) { return Printable(text, std::numeric_limits<std::size_t>::max()); }

namespace {

// Arguments written into one text that no two lists of them share.
std::string Joined(std::string_view endpoint, const std::vector<std::string>& args)
{
    std::string key(endpoint);
    for (const std::string& arg : args)
        key += '\n' + std::to_string(arg.size()) + ':' + arg;
    return key;
}

Result Invalid(std::string what) { return Result::Invalid(std::move(what)); }

// Reads args as the renderer reads its command line.
Expected<RenderOptions> Parse(const std::vector<std::string>& args)
{
    ParsedArguments parsed = ParseRenderArguments(args);
    if (parsed.request != ParsedArguments::Request::Render)
        return Invalid(parsed.message.empty() ? "not an option a request can give" : OneLine(parsed.message));
    const DiagramOptions& diagram = parsed.options.diagram;
    if (diagram.style == DiagramStyle::Book && diagram.width > kMaxServedSide)
        return Invalid("size " + std::to_string(diagram.width) + " is over the largest diagram served (" +
                       std::to_string(kMaxServedSide) + " pixels a side)");
    return std::move(parsed.options);
}

// GET /sfen: the book style at 400 pixels with the hands, as the links to
// other diagram services expect to see a position.
Expected<ServeRequest> ReadSfenQuery(const std::vector<std::pair<std::string, std::string>>& params)
{
    std::map<std::string, std::string> given;
    for (const auto& [name, value] : params)
        given.insert({name, value}); // the first of a name counts, as such services read them
    const auto find = [&given](const char* name) -> const std::string* {
        const auto it = given.find(name);
        return it == given.end() ? nullptr : &it->second;
    };
    const auto onOff = [&](const char* name, bool fallback) -> Expected<bool> {
        const std::string* value = find(name);
        if (!value || value->empty())
            return fallback;
        if (*value == "on")
            return true;
        if (*value == "off")
            return false;
        return Invalid("parameter '" + std::string(name) + "' takes on or off, not " + Quoted(*value));
    };

    const std::string* sfen = find("sfen");
    if (!sfen || sfen->find_first_not_of(" \t") == std::string::npos)
        return Invalid("parameter 'sfen' is required (a position as SFEN)");
    std::vector<std::string> fields;
    for (std::size_t at = 0; at < sfen->size();) {
        const std::size_t begin = sfen->find_first_not_of(" \t", at);
        if (begin == std::string::npos)
            break;
        const std::size_t end = std::min(sfen->find_first_of(" \t", begin), sfen->size());
        fields.push_back(sfen->substr(begin, end - begin));
        at = end;
    }
    if (fields.size() > 4)
        return Invalid("parameter 'sfen' has " + std::to_string(fields.size()) +
                       " fields; SFEN has four (board, side to move, hands, move number)");
    // Links often carry the board alone: 先手 to move, no hands.
    const std::string moveNumber = fields.size() == 4 ? fields[3] : std::string();
    static const char* const kDefaults[] = {"", "b", "-", "1"};
    for (std::size_t i = fields.size(); i < 4; ++i)
        fields.push_back(kDefaults[i]);
    const std::string position = fields[0] + ' ' + fields[1] + ' ' + fields[2] + ' ' + fields[3];

    const Expected<bool> turn = onOff("turn", true);
    if (!turn.ok())
        return turn.result();
    const Expected<bool> mt = onOff("mt", false);
    if (!mt.ok())
        return mt.result();
    if (const std::string* piece = find("piece"); piece && !piece->empty() && *piece != "kanji")
        return Invalid("piece " + Quoted(*piece) + " is not available: only kanji");

    std::vector<std::string> args = {"--style", "book", "--size", "400", "--hands", "--sfen", position};
    // The last move's square; anything but two digits 1 to 9 is not one,
    // and links carry such values (lm=, lm=00), so it is let pass.
    if (const std::string* lm = find("lm");
        lm && lm->size() == 2 && (*lm)[0] >= '1' && (*lm)[0] <= '9' && (*lm)[1] >= '1' && (*lm)[1] <= '9')
        args.insert(args.end(), {"--mark", *lm});
    for (const auto& [name, option] : {std::pair{"sname", "--black"}, std::pair{"gname", "--white"}})
        if (const std::string* value = find(name); value && !value->empty())
            args.insert(args.end(), {option, *value});
    if (const std::string* title = find("title"); title && !title->empty())
        args.insert(args.end(), {"--title", *title});
    // The move number as the link writes it; none when it is absent or 0.
    if (*mt && !moveNumber.empty() && moveNumber.find_first_not_of('0') != std::string::npos)
        args.insert(args.end(), {"--caption", moveNumber + " 手目"});

    Expected<RenderOptions> options = Parse(args);
    if (!options.ok())
        return options.result();
    options->diagram.markSideToMove = *turn;
    ServeRequest request;
    request.options = std::move(*options);
    request.key = Joined(*turn ? "sfen" : "sfen turn=off", args);
    return request;
}

// GET and POST /diagram: the renderer's options by their long names.
Expected<ServeRequest> ReadDiagramQuery(const std::vector<std::pair<std::string, std::string>>& params, bool post)
{
    std::map<std::string, std::string> sorted;
    for (const auto& [name, value] : params)
        if (!sorted.insert({name, value}).second)
            return Invalid("parameter " + Quoted(name) + " is given twice");
    std::vector<std::string> args;
    bool positionGiven = false;
    for (const auto& [name, value] : sorted) {
        if (name == "sfen") {
            if (post)
                return Invalid("a POST's position is its body, not 'sfen'");
            args.insert(args.end(), {"--sfen", value});
            positionGiven = true;
            continue;
        }
        static const char* const kNotOverTheWeb[] = {"dir", "map", "o", "output", "force", "to", "all-moves"};
        if (std::find(std::begin(kNotOverTheWeb), std::end(kNotOverTheWeb), name) != std::end(kNotOverTheWeb))
            return Invalid("option " + Quoted(name) + " names files or outputs, which a request cannot");
        const std::optional<bool> takesValue =
            name == "help" || name == "version" ? std::nullopt : RenderOptionTakesValue("--" + name);
        if (!takesValue)
            return Invalid("unknown option " + Quoted(name));
        if (*takesValue) {
            args.insert(args.end(), {"--" + name, value});
        } else if (value == "on") {
            args.push_back("--" + name);
        } else if (value != "off") {
            return Invalid("option " + Quoted(name) + " takes on or off, not " + Quoted(value));
        }
    }
    if (post) {
        args.push_back("-");
    } else if (!positionGiven) {
        return Invalid("parameter 'sfen' is required (SFEN, or a USI 'position startpos moves …')");
    }
    Expected<RenderOptions> options = Parse(args);
    if (!options.ok())
        return options.result();
    ServeRequest request;
    request.options = std::move(*options);
    request.key = Joined(post ? "diagram post" : "diagram", args);
    return request;
}

} // namespace

Expected<std::vector<std::pair<std::string, std::string>>> DecodeQuery(std::string_view query, bool again, bool strict)
{
    std::vector<std::pair<std::string, std::string>> params;
    for (std::size_t at = 0; at <= query.size();) {
        const std::size_t end = std::min(query.find('&', at), query.size());
        const std::string_view pair = query.substr(at, end - at);
        at = end + 1;
        if (pair.empty())
            continue;
        const std::size_t equals = pair.find('=');
        std::optional<std::string> name = Unquote(pair.substr(0, equals), true, strict);
        std::optional<std::string> value =
            equals == std::string_view::npos ? std::string() : Unquote(pair.substr(equals + 1), true, strict);
        if (name && again)
            name = Unquote(*name, false, false);
        if (value && again)
            value = Unquote(*value, false, false);
        if (!name || !value)
            return Invalid("malformed query: a '%' that starts no %XX escape in " + Quoted(pair));
        for (const std::string* text : {&*name, &*value}) {
            if (!IsValidUtf8(*text))
                return Invalid("parameter " + Quoted(*name) + " is not UTF-8 text");
            if (text->find('\0') != std::string::npos)
                return Invalid("parameter " + Quoted(*name) + " holds a NUL");
        }
        params.emplace_back(std::move(*name), std::move(*value));
    }
    return params;
}

Expected<ServeRequest> ReadServeQuery(ServeEndpoint endpoint, std::string_view query)
{
    const bool sfen = endpoint == ServeEndpoint::Sfen;
    // Links to other services were written by hand and by old scripts,
    // quoted twice and with stray '%': read as they read them.
    const Expected<std::vector<std::pair<std::string, std::string>>> params = DecodeQuery(query, sfen, !sfen);
    if (!params.ok())
        return params.result();
    if (sfen)
        return ReadSfenQuery(*params);
    return ReadDiagramQuery(*params, endpoint == ServeEndpoint::DiagramPost);
}

} // namespace zelvanto
