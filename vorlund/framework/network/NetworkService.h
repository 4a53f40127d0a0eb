// The kind of service that the network device's reserved factory stands for: no device makes
// one yet.
#pragma once

namespace vorlund::network {

class NetworkService {
public:
    virtual ~NetworkService() = default;
};

} // namespace vorlund::network
