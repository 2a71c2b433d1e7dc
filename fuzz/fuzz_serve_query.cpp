// Fuzzes the server's query reader: the first byte chooses the endpoint
// (/sfen, GET /diagram, POST /diagram), the rest is the query as it comes
// after '?'. Any bytes must give either a request whose key reading it
// again gives again, or one line of UTF-8 that says what is wrong; and what
// the decoding keeps is UTF-8 without a NUL.
#include "FuzzSupport.h"
#include "base/TextDecoding.h"
#include "serve/ServeQuery.h"

using namespace zelvanto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const ServeEndpoint endpoint = data[0] % 3 == 0 ? ServeEndpoint::Sfen
        : data[0] % 3 == 1                          ? ServeEndpoint::Diagram
                                                    : ServeEndpoint::DiagramPost;
    const std::string query(reinterpret_cast<const char*>(data + 1), size - 1);

    for (const bool again : {false, true}) {
        const auto params = DecodeQuery(query, again, !again);
        if (!params.ok())
            continue;
        for (const auto& [name, value] : *params) {
            Check(IsValidUtf8(name) && IsValidUtf8(value), "decoded parameters are UTF-8");
            Check(name.find('\0') == std::string::npos && value.find('\0') == std::string::npos,
                  "decoded parameters hold no NUL");
        }
    }

    const Expected<ServeRequest> first = ReadServeQuery(endpoint, query);
    const Expected<ServeRequest> second = ReadServeQuery(endpoint, query);
    Check(first.ok() == second.ok(), "a query reads the same way twice");
    if (first.ok()) {
        Check(!first->key.empty() && first->key == second->key, "a query gives one key");
        Check(first->options.to == RenderTo::Diagram && first->options.output.empty() &&
                  first->options.diagram.dir.empty() && first->options.diagram.map.empty(),
              "no query names a file or an output");
        Check((endpoint == ServeEndpoint::DiagramPost) == (first->options.files.size() == 1),
              "only a POST reads a body");
    } else {
        const std::string what = first.result().what(); // result() is a copy
        Check(!what.empty() && what.find('\n') == std::string::npos && IsValidUtf8(what),
              "a refusal is one line of UTF-8");
    }
    return 0;
}
