#pragma once

// Names and numbers of the engine's automation service on the session bus. Clients rely on
// them; they never change.
namespace zephra::engine
{

inline constexpr char kProgId[] = "QX7REngine.Application";
inline constexpr char kClassId[] = "{40897226-9306-11D1-964F-000001058168}";
inline constexpr char kDispatchInterfaceId[] = "{40897225-9306-11D1-964F-000001058168}";

inline constexpr char kServiceName[] = "QX7REngine.Application";
inline constexpr char kFactoryPath[] = "/QX7REngine/Application";
inline constexpr char kFactoryInterface[] = "QX7REngine.ClassFactory";
inline constexpr char kObjectInterface[] = "QX7REngine.Application";

inline constexpr char kWindowPathPrefix[] = "/QX7R/Window/";
inline constexpr char kWindowInterface[] = "QX7R.Window";

// The switches the object broker (the bus activation) starts the engine with.
inline constexpr char kBrokerSwitch[] = "-Embedding";

// Dispatch identifiers: positions in the dispatch table.
enum EDispatchId : int
{
    DISPID_REGISTERCLIENTAPP = 1,
    DISPID_LOCK = 2,
    DISPID_UNLOCK = 3,
    DISPID_SETINPUTTOLINE = 4,
    DISPID_SETTINGSDIALOG = 5,
    DISPID_SETAUTOADJUSTVOLUME = 6,
    DISPID_INITENGINE = 7,
    DISPID_LOCKINPUTTOCD = 8,
};

// Commands of the engine frame.
enum EFrameCommand : int
{
    ID_APP_ABOUT = 40001,
    ID_APP_SHUTDOWN = 40004,
    ID_APP_SETTINGS = 40008,
    ID_APP_LOCK = 40025,
    ID_APP_HELP = 40026,
    ID_APP_WIZARD = 40030,
    ID_APP_UNLOCK = 40033,
};

} // namespace zephra::engine
