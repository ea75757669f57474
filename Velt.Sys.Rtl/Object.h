// The root object class: what lists free when they own "objects".
#pragma once

class TObject {
public:
    virtual ~TObject() = default;
};
