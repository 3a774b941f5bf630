#pragma once
// The two ends of one HTTP exchange as the web server puts them on the wire: the request a
// handler sees, made from a checked head and its body, and the bytes of the reply.
#include <map>
#include <string>
#include <string_view>

#include "server/web/RequestHead.h"
#include "server/web/WebRegistry.h"

namespace ostrel {

// The path and query of the head's target, percent-decoded ("+" in the query is a blank,
// as in a form).
WebRequest webRequestOf(const RequestHead& head, std::string remoteAddress, std::string localAddress);

// Adds the "name=value&..." pairs of a query or a form body to params, decoded.
void addQueryParams(std::string_view query, std::multimap<std::string, std::string>& params);

// The status line, the content type and length, the connection's fate, then the body
// (left out for HEAD).
std::string replyBytes(const WebReply& reply, bool keepAlive, bool withBody = true);

// A reply without body that ends the connection: 503 when the server is too busy, 405 for
// a method the service does not take, ...
std::string closingReply(int status);

}  // namespace ostrel
