#include "errors/app_error.h"

namespace kinfolio {

std::string AppError::display() const {
    switch (kind_) {
    case Kind::Crypto:
        return "加密错误: " + payload_;
    case Kind::Storage:
        return "数据库错误: " + payload_;
    case Kind::Locked:
        return "应用已锁定";
    }
    return {};
}

}  // namespace kinfolio
