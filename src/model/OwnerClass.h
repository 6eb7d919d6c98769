#pragma once
// Base of the records that travel in owning lists and pushed events, so that a
// list or a queue entry can own and free any of them through the base.
class TOwnerClass {
public:
    TOwnerClass() = default;
    virtual ~TOwnerClass() = default;
    TOwnerClass(const TOwnerClass&) = default;
    TOwnerClass& operator=(const TOwnerClass&) = default;
};
